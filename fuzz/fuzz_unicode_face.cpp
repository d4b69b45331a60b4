// The Unicode typeface pass against a plain one: the shipped data read
// again here into maps, the longest phrase looked up at each character by
// trying every length, else the character's form. Both faces, each also
// with users' phrases and lines matched on the converted text. The pass in
// pieces (each holding back what it did not consume) gives the same result,
// never writes past MaxOutput, and with the shipped data alone writes as
// many characters as it reads.
//
// Input: one control byte, then either raw UTF-16LE units, or two-byte
// tokens that pick a character of the data, a whole phrase (its source
// text), a surrogate or ASCII, so that phrases meet and overlap often.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Resources.h"
#include "tables/UnicodeFace.h"

namespace {

using wenkit::FacePhrase;
using wenkit::UnicodeFace;

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

// The character at text[i] and its units (a pair is one, a lone surrogate one).
char32_t At(std::u16string_view text, size_t i, size_t& length) {
  if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
    length = 2;
    return 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  length = 1;
  return text[i];
}

void Append(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

size_t Characters(std::u16string_view text) {
  size_t count = 0;
  for (size_t i = 0, length; i < text.size(); i += length, ++count) At(text, i, length);
  return count;
}

// The plain pass over one face's data and phrases.
class Reference {
 public:
  Reference(std::string_view shipped, const std::vector<FacePhrase>& user,
            const std::vector<FacePhrase>& converted) {
    const std::u16string data = wenkit::Utf16FromUtf8(shipped);
    std::vector<std::pair<std::u16string, std::u16string>> lines;
    for (size_t at = 0; at < data.size();) {
      size_t end = data.find(u'\n', at);
      if (end == std::u16string::npos) end = data.size();
      const std::u16string_view line = std::u16string_view(data).substr(at, end - at);
      at = end + 1;
      if (line.empty() || line[0] == u'#') continue;
      const size_t tab = line.find(u'\t', 2);
      const std::u16string first(line.substr(2, tab - 2)), second(line.substr(tab + 1));
      size_t length;
      const char32_t c = At(first, 0, length);
      if (line[0] == u'c') forms_[c] = At(second, 0, length);
      if (line[0] == u'f') allowed_[c] = second;
      if (line[0] == u'p') lines.emplace_back(first, second);
    }
    for (auto p = user.rbegin(); p != user.rend(); ++p) {
      if (!p->Phrase.empty()) source_.emplace(phrases_.emplace_back(p->Phrase), p->Replacement);
    }
    for (const auto& [phrase, replacement] : lines) {
      if (!KeepsForms(phrase, replacement)) continue;
      ++shippedKept_;
      source_.emplace(phrases_.emplace_back(phrase), replacement);  // a user's stays above it
    }
    for (auto p = converted.rbegin(); p != converted.rend(); ++p) {
      if (!p->Phrase.empty()) converted_.emplace(p->Phrase, p->Replacement);
    }
    for (const auto& [phrase, replacement] : source_) longest_ = std::max(longest_, phrase.size());
  }

  size_t ShippedKept() const { return shippedKept_; }

  char32_t FormOf(char32_t c) const {
    const auto found = forms_.find(c);
    return found == forms_.end() ? c : found->second;
  }

  std::u16string Convert(std::u16string_view text) const {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
      size_t sourceSpan = 0;
      const std::u16string* sourceReplacement = nullptr;
      for (size_t n = std::min(longest_, text.size() - i); n >= 1 && sourceSpan == 0; --n) {
        const auto found = source_.find(text.substr(i, n));
        if (found != source_.end()) {
          sourceSpan = n;
          sourceReplacement = &found->second;
        }
      }
      // The converted phrase (the longest) whose text the forms from i spell.
      size_t convertedSpan = 0, convertedLength = 0;
      const std::u16string* convertedReplacement = nullptr;
      for (const auto& [phrase, replacement] : converted_) {
        std::u16string spelt;
        size_t at = i, length;
        while (spelt.size() < phrase.size() && at < text.size()) {
          Append(spelt, FormOf(At(text, at, length)));
          at += length;
        }
        if (spelt == phrase && phrase.size() > convertedLength) {
          convertedLength = phrase.size();
          convertedSpan = at - i;
          convertedReplacement = &replacement;
        }
      }
      if (convertedSpan != 0 && convertedSpan >= sourceSpan) {
        out += *convertedReplacement;
        i += convertedSpan;
      } else if (sourceSpan != 0) {
        out += *sourceReplacement;
        i += sourceSpan;
      } else {
        size_t length;
        Append(out, FormOf(At(text, i, length)));
        i += length;
      }
    }
    return out;
  }

  // Characters phrases are made of, and the phrases' source texts: what
  // the tokens of an input pick from.
  std::vector<char32_t> Alphabet() const {
    std::vector<char32_t> alphabet;
    for (const auto& [c, form] : forms_) alphabet.push_back(c);
    for (const auto& [phrase, replacement] : source_) {
      for (size_t i = 0, length; i < phrase.size(); i += length) {
        alphabet.push_back(At(phrase, i, length));
      }
    }
    std::sort(alphabet.begin(), alphabet.end());
    alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
    return alphabet;
  }
  std::vector<std::u16string> Phrases() const {
    std::vector<std::u16string> phrases;
    for (const auto& [phrase, replacement] : source_) phrases.emplace_back(phrase);
    // A source text that the forms turn into each converted phrase.
    std::map<char32_t, char32_t> sourceOf;
    for (const auto& [c, form] : forms_) sourceOf.emplace(form, c);
    for (const auto& [phrase, replacement] : converted_) {
      std::u16string source;
      for (size_t i = 0, length; i < phrase.size(); i += length) {
        const char32_t c = At(phrase, i, length);
        const auto found = sourceOf.find(c);
        Append(source, found == sourceOf.end() ? c : found->second);
      }
      phrases.push_back(source);
    }
    std::sort(phrases.begin(), phrases.end());
    return phrases;
  }

 private:
  bool KeepsForms(std::u16string_view phrase, std::u16string_view replacement) const {
    if (Characters(phrase) != Characters(replacement)) return false;
    for (size_t i = 0, j = 0, a, b; i < phrase.size(); i += a, j += b) {
      const char32_t c = At(phrase, i, a), form = At(replacement, j, b);
      if (c == form) continue;
      const auto found = allowed_.find(c);
      std::u16string unit;
      Append(unit, form);
      if (found == allowed_.end() || found->second.find(unit) == std::u16string::npos) return false;
    }
    return true;
  }

  std::unordered_map<char32_t, char32_t> forms_;
  std::unordered_map<char32_t, std::u16string> allowed_;
  std::unordered_map<std::u16string_view, std::u16string> source_;  // views of phrases_
  std::deque<std::u16string> phrases_;
  std::map<std::u16string, std::u16string> converted_;
  size_t longest_ = 1;
  size_t shippedKept_ = 0;
};

// Phrases of a user and lines matched on the converted text: one that
// overrides a shipped phrase, one that keeps its phrase, replacements
// longer and shorter than their phrases, one character alone, characters
// beyond the BMP, and converted lines that compete with shipped phrases.
struct Extras {
  std::vector<FacePhrase> User, Converted;
};

Extras ExtrasFor(bool traditional) {
  if (traditional) {
    return {{{u"头发", u"頭髮X"},
             {u"发展", u"发展"},
             {u"干", u"幹"},
             {u"面条儿", u"麵"},
             {u"𠮷野家", u"𠮷野家!!"},
             {u"后后", u"後后"}},
            {{u"發展中", u"發展終"}, {u"頭發", u"頭髮"}, {u"乾", u"干"}, {u"𠮷", u"吉吉"}}};
  }
  return {{{u"頭髮", u"头发X"},
           {u"發展", u"發展"},
           {u"乾", u"干"},
           {u"麵條兒", u"面"},
           {u"𠮷野家", u"𠮷野家!!"},
           {u"後後", u"后後"}},
          {{u"发展中", u"发展终"}, {u"头髮", u"头发"}, {u"干", u"乾"}, {u"𠮷", u"吉吉"}}};
}

struct Case {
  std::unique_ptr<UnicodeFace> Face;
  std::unique_ptr<Reference> Plain;
  std::vector<char32_t> Alphabet;
  std::vector<std::u16string> Phrases;
  bool ShippedOnly;
};

std::vector<Case>& Cases() {
  static std::vector<Case> cases = [] {
    std::vector<Case> made;
    for (const bool traditional : {true, false}) {
      const std::string_view data = wenkit::ResourceBytes(traditional ? "FACE_T" : "FACE_S");
      for (const bool extras : {false, true}) {
        const Extras e = extras ? ExtrasFor(traditional) : Extras{};
        Case c{std::make_unique<UnicodeFace>(data, e.User, e.Converted),
               std::make_unique<Reference>(data, e.User, e.Converted), {}, {}, !extras};
        // Both read the same phrases out of the data.
        if (c.Face->ShippedPhrases() != c.Plain->ShippedKept()) std::abort();
        c.Alphabet = c.Plain->Alphabet();
        c.Phrases = c.Plain->Phrases();
        made.push_back(std::move(c));
      }
    }
    return made;
  }();
  return cases;
}

std::u16string TextOf(wenkit::fuzz::Input& in, size_t size, bool raw, const Case& c) {
  if (raw) return in.RestAsUtf16();
  std::u16string text;
  for (size_t left = size > 2 ? (size - 2) / 2 : 0; left > 0; --left) {
    const unsigned v = in.Byte() | in.Byte() << 8;
    if (v & 0x8000) {
      text += c.Phrases[(v & 0x7FFF) % c.Phrases.size()];
    } else if (v < 0x4000) {
      Append(text, c.Alphabet[v % c.Alphabet.size()]);
    } else if (v < 0x6000) {
      text += static_cast<char16_t>(0xD7F0 + (v & 0x3FF));  // around and among surrogates
    } else {
      text += static_cast<char16_t>(v & 0x7F);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Cases();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wenkit::fuzz::Input in(data, size);
  const uint8_t control = in.Byte();
  const uint8_t seed = in.Byte();
  const Case& c = Cases()[control & 3];
  const std::u16string text = TextOf(in, size, (control & 0x80) != 0, c);

  const std::u16string whole = c.Face->Convert(text);
  if (whole != c.Plain->Convert(text)) std::abort();
  if (c.ShippedOnly && Characters(whole) != Characters(text)) std::abort();

  // In pieces of 1 unit to a few thousand, each buffer just MaxOutput long.
  std::minstd_rand random(seed);
  std::u16string pieces;
  size_t at = 0;
  while (at < text.size()) {
    const unsigned bits = random() % 13;
    const size_t n = std::min(text.size() - at, size_t{1} + (random() & ((1u << bits) - 1)));
    const bool final = at + n == text.size();
    std::vector<char16_t> out(c.Face->MaxOutput(n));
    size_t consumed = 0;
    const size_t written = c.Face->Convert(text.data() + at, n, out.data(), final, consumed);
    if (consumed > n || (final && consumed != n) || written > out.size()) std::abort();
    // A piece that consumed nothing is taken again with more text after it.
    if (consumed == 0 && !final) {
      const size_t more = std::min(text.size() - at, n + c.Face->LongestPhrase());
      std::vector<char16_t> again(c.Face->MaxOutput(more));
      const size_t written2 = c.Face->Convert(text.data() + at, more, again.data(),
                                              at + more == text.size(), consumed);
      if (consumed == 0) std::abort();
      pieces.append(again.data(), written2);
    } else {
      pieces.append(out.data(), written);
    }
    at += consumed;
  }
  if (pieces != whole) std::abort();
  return 0;
}
