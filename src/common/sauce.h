#pragma once
// The SAUCE record, the 128 bytes from "SAUCE" that end a file of art, and
// the block of comment lines before it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavik {

inline constexpr std::size_t kSauceSize = 128;
// The comment block: "COMNT", then 64 bytes a line.
inline constexpr std::string_view kSauceCommentsId = "COMNT";
inline constexpr std::size_t kSauceCommentLineSize = 64;

// What a record says.
struct Sauce {
  int width = 0;         // columns of character art; 0 when it gives none
  int commentLines = 0;  // lines of the comment block before the record
};

// The record in `tail` (the last 128 bytes of a file), if it is one: true
// and `sauce` set; false and `sauce` as it was otherwise.
inline bool readSauce(std::string_view tail, Sauce& sauce) {
  if (tail.size() != kSauceSize || !tail.starts_with("SAUCE")) return false;
  const int dataType = static_cast<unsigned char>(tail[94]);
  const int fileType = static_cast<unsigned char>(tail[95]);
  sauce = Sauce{};
  // Character art: ASCII, ANSI, ANSImation, PCBoard, Avatar and TundraDraw
  // files give their width in columns, little-endian.
  const bool characterArt =
      dataType == 1 && (fileType <= 2 || fileType == 4 || fileType == 5 || fileType == 8);
  if (characterArt) {
    sauce.width = static_cast<unsigned char>(tail[96]) | static_cast<unsigned char>(tail[97]) << 8;
  }
  sauce.commentLines = static_cast<unsigned char>(tail[104]);
  return true;
}

// The bytes of the comment block of a record with `commentLines` lines.
constexpr std::uint64_t sauceCommentsSize(int commentLines) {
  return kSauceCommentsId.size() + kSauceCommentLineSize * static_cast<std::uint64_t>(commentLines);
}

}  // namespace tavik
