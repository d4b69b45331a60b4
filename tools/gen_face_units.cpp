// Build-time tool: turns a face's data (FACE_T or FACE_S, UTF-8) into the
// UTF-16 units the typeface loader reads, decoded by the loader's own
// decoder, so that a run reads them in place instead of decoding the whole
// data (see tables/FaceSources.h). It fails when a phrase of the data
// writes no form of its characters, which the run then need not check.
//
//   wenkit_face_units OUTPUT FACE
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tables/UnicodeFace.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wenkit_face_units OUTPUT FACE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::cerr << "wenkit_face_units: cannot read " << argv[2] << "\n";
    return 1;
  }
  // The run's loader takes every phrase as checked: the build fails here
  // instead when one writes no form of its characters.
  const wenkit::UnicodeFace face(text);
  if (face.LeftOutPhrases() != 0) {
    std::cerr << "wenkit_face_units: " << face.LeftOutPhrases() << " phrases of " << argv[2]
              << " write no form of their characters\n";
    return 1;
  }
  const std::u16string units = wenkit::Utf16FromUtf8(text);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(units.data()),
            static_cast<std::streamsize>(units.size() * sizeof(char16_t)));
  return out ? 0 : 1;
}
