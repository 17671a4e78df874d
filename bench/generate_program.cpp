// Writes realistic IchigoJam BASIC program text in UTF-8 to standard output, for the
// benchmarks: keywords, numbers, strings with katakana and graphic characters, comments, and
// line numbers mostly ascending with jumps back and forth.
//
//   generate_program lines BYTES     numbered lines, about BYTES bytes in all
//   generate_program statement BYTES one line whose statement is about BYTES bytes long

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view katakana[] = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ",
    "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ",
    "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ",
    "ロ", "ワ", "ン", "ガ", "ギ", "ダ", "バ", "パ", "ー", "・", "ｶ",  "ﾞ"};
constexpr std::string_view graphics[] = {"█", "━", "┃", "┏", "┓", "┗", "┛", "▘", "▝",
                                         "▀", "▖", "▌", "◢", "◣", "◤", "◥", "　"};
constexpr std::string_view statements[] = {
    "CLS:X=15:Y=10:S=0",
    "IF X<0 X=0",
    "IF SCR(X,Y)<>0 GOTO 900",
    "FOR I=0 TO 31:POKE #900+I,RND(256):NEXT",
    "K=INKEY():IF K=28 X=X-1:IF K=29 X=X+1",
    "WAIT 3:LC X,Y:?\"@\";",
    "A=A+1:B=B*2+A%7:IF A>100 A=0",
    "OUT 1,1:WAIT 30:OUT 1,0",
    "GOSUB 500:RETURN",
    "PLAY \"CDEFG\":BEEP 10,3",
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return random_() % n; }

  template <std::size_t N>
  std::string_view pick(const std::string_view (&choices)[N]) {
    return choices[below(N)];
  }

  void appendString(std::string& line, std::size_t length) {
    line += '"';
    for (std::size_t i = 0; i < length; ++i) {
      line += below(4) == 0 ? pick(graphics) : pick(katakana);
    }
    line += '"';
  }

  void appendStatement(std::string& line) {
    switch (below(6)) {
      case 0:
        line += "?";
        appendString(line, 3 + below(12));
        break;
      case 1:
        line += "LC ";
        line += std::to_string(below(32)) + "," + std::to_string(below(24)) + ":?";
        appendString(line, 2 + below(8));
        break;
      case 2:
        line += "'";
        for (std::size_t i = 0, n = 3 + below(10); i < n; ++i) line += pick(katakana);
        break;
      default:
        line += pick(statements);
    }
  }

  // The next line number: ascending in steps of 10, now and then jumping anywhere.
  unsigned nextNumber() {
    number_ = below(50) == 0 ? 1 + below(32000) : number_ + 10;
    if (number_ > 32767) number_ = 10;
    return static_cast<unsigned>(number_);
  }

 private:
  std::mt19937_64 random_;
  std::size_t number_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s lines|statement BYTES\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
  Generator generator(20261227);
  std::string out;
  std::size_t written = 0;
  const auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    written += out.size();
    out.clear();
  };

  if (mode == "statement") {
    out = "10 ";
    while (written + out.size() < bytes) {
      generator.appendStatement(out);
      out += ':';
      if (out.size() > (1 << 16)) flush();
    }
    out += "\n";
  } else {
    while (written + out.size() < bytes) {
      out += std::to_string(generator.nextNumber());
      out += ' ';
      generator.appendStatement(out);
      if (generator.below(3) == 0) {
        out += ':';
        generator.appendStatement(out);
      }
      out += '\n';
      if (out.size() > (1 << 16)) flush();
    }
  }
  flush();
  return std::fclose(stdout) == 0 ? 0 : 1;
}
