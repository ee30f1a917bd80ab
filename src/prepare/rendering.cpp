#include "prepare/rendering.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "common/grid_size.h"
#include "common/pc_text.h"
#include "common/utf8.h"
#include "prepare/page_form.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"

namespace tavik {

namespace {

// One rendering of the data, which stops reading where the limits say, on
// its own, so that it ends as it would if it were the only one.
class Attempt {
 public:
  Attempt(int width, Wrap wrap, Encoding encoding)
      : rendering_{Canvas(width, wrap), {}, {}, false, false, {}},
        parser_(rendering_.canvas, rendering_.losses, encoding) {}
  // A rendering that has read what `other` has, and reads on as `encoding`.
  Attempt(const Attempt& other, Encoding encoding)
      : rendering_(other.rendering_),
        parser_(other.parser_, rendering_.canvas, rendering_.losses),
        reading_(other.reading_),
        read_(other.read_),
        unchanged_(other.unchanged_) {
    parser_.readAs(encoding);
  }
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;

  bool reading() const { return reading_; }
  void readAs(Encoding encoding) { parser_.readAs(encoding); }

  // Reads the next block, unless the limits stopped the reading before it.
  void read(std::string_view block, const ReadLimits& limits) {
    if (!reading_) return;
    if (unchanged_ >= limits.unchanged || read_ >= limits.total) {
      stopReading(limits);
      return;
    }
    const std::string_view taken = block.substr(0, limits.total - read_);
    const std::uint64_t changesBefore = rendering_.canvas.changes();
    parser_.read(taken);
    read_ += taken.size();
    unchanged_ = rendering_.canvas.changes() == changesBefore ? unchanged_ + taken.size() : 0;
    if (taken.size() < block.size()) stopReading(limits);
  }

  Rendering finish() {
    parser_.finish();
    rendering_.fullRows = parser_.fullRows();
    return std::move(rendering_);
  }

 private:
  // Says that the data left is not read.
  void stopReading(const ReadLimits& limits) {
    reading_ = false;
    rendering_.losses.stoppedAfter = static_cast<std::int64_t>(read_);
    rendering_.losses.unchangedAtStop =
        unchanged_ >= limits.unchanged ? static_cast<std::int64_t>(unchanged_) : 0;
  }

  Rendering rendering_;
  ArtParser parser_;
  bool reading_ = true;
  std::uint64_t read_ = 0;
  std::uint64_t unchanged_ = 0;  // the bytes read since the canvas last changed
};

// The renderings of the data in one encoding: with the immediate wrap, the
// deferred one, or both at once, whose full rows then choose.
class Attempts {
 public:
  Attempts(int width, WrapChoice wrap, Encoding encoding) {
    if (wrap != WrapChoice::kDeferred) immediate_.emplace(width, Wrap::kImmediate, encoding);
    if (wrap != WrapChoice::kImmediate) deferred_.emplace(width, Wrap::kDeferred, encoding);
  }
  // The renderings of `other` so far, reading on as `encoding`.
  Attempts(const Attempts& other, Encoding encoding) {
    if (other.immediate_) immediate_.emplace(*other.immediate_, encoding);
    if (other.deferred_) deferred_.emplace(*other.deferred_, encoding);
  }
  Attempts(const Attempts&) = delete;
  Attempts& operator=(const Attempts&) = delete;

  bool reading() const {
    return (immediate_ && immediate_->reading()) || (deferred_ && deferred_->reading());
  }
  void readAs(Encoding encoding) {
    if (immediate_) immediate_->readAs(encoding);
    if (deferred_) deferred_->readAs(encoding);
  }
  void read(std::string_view block, const ReadLimits& limits) {
    if (immediate_) immediate_->read(block, limits);
    if (deferred_) deferred_->read(block, limits);
  }
  // The immediate rendering's full rows choose between the two; the board-safe
  // rows are made of the one chosen.
  Rendering finish() {
    Rendering rendering = immediate_ ? immediate_->finish() : deferred_->finish();
    if (immediate_ && deferred_ && looksMadeOnATerminal(rendering.fullRows)) {
      const FullRows fullRows = rendering.fullRows;
      rendering = deferred_->finish();
      rendering.fullRows = fullRows;
      rendering.madeOnATerminal = true;
    }
    rendering.boardRows = BoardRows(rendering.canvas);
    rendering.losses.lookAlikes = lookAlikeCells(rendering.canvas, rendering.boardRows);
    rendering.losses.screenOf24Rows = lastShownRow(rendering.boardRows) == kGridRows + 1;
    return rendering;
  }

 private:
  std::optional<Attempt> immediate_, deferred_;
};

// The index of the first byte of `bytes` past ASCII, or npos.
std::size_t firstPastAscii(std::string_view bytes) {
  const auto found = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
  });
  return found == bytes.end() ? std::string_view::npos
                              : static_cast<std::size_t>(found - bytes.begin());
}

}  // namespace

bool looksMadeOnATerminal(const FullRows& rows) {
  return rows.endedByLineFeed >= 2 && 4 * rows.endedByLineFeed >= 3 * rows.all;
}

Rendering renderPicture(const std::string& path, WrapChoice wrap, const ReadLimits& limits,
                        EncodingChoice encoding, const std::optional<FileIdentity>& expected) {
  PictureFile file(path, expected);
  const int width = file.width() > 0 ? file.width() : kDefaultCanvasWidth;
  Attempts attempts(width, wrap,
                    encoding == EncodingChoice::kUtf8 ? Encoding::kUtf8 : Encoding::kCp437);
  // Up to the first byte past ASCII both encodings read alike, and the data
  // is read as code page 437. There, a regular file is read ahead to its end
  // to decide; data that cannot be read twice is rendered in both encodings
  // from there on, the UTF-8 ones given up once the data proves not UTF-8.
  bool deciding = encoding == EncodingChoice::kAuto;
  Utf8Check check;
  std::optional<Attempts> asUtf8;
  bool readAsUtf8 = false;
  std::uint64_t offset = 0;  // the bytes of the data before the block
  std::string candidate;     // the data, where it may be a page of this program
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    // A page lies whole in the first block of its file.
    if (offset == 0 && file.regular() && block.size() == file.size() && mayBeAPage(block)) {
      candidate = block;
    }
    // What any rendering may read of the block.
    const std::string_view read = block.substr(0, limits.total - std::min(offset, limits.total));
    if (deciding) {
      if (const std::size_t first = firstPastAscii(read); first != std::string_view::npos) {
        deciding = false;
        check.add(read.substr(first));
        const bool aheadRead =
            file.readAhead(limits.total - offset - read.size(), [&check](std::string_view ahead) {
              check.add(ahead);
              return !check.broken();
            });
        if (!aheadRead) {
          asUtf8.emplace(attempts, Encoding::kUtf8);
        } else if (check.isUtf8Text()) {
          attempts.readAs(Encoding::kUtf8);
          readAsUtf8 = true;
        }
      }
    } else if (asUtf8) {
      check.add(read);
    }
    if (asUtf8 && check.broken()) asUtf8.reset();
    attempts.read(block, limits);
    if (asUtf8) asUtf8->read(block, limits);
    offset += read.size();
    if (!attempts.reading() && !(asUtf8 && asUtf8->reading())) break;
  }
  const bool utf8Kept = asUtf8 && check.isUtf8Text();
  Rendering rendering = utf8Kept ? asUtf8->finish() : attempts.finish();
  rendering.readAsUtf8 = readAsUtf8 || utf8Kept;
  rendering.picture = file.identity();
  if (file.regular()) rendering.mode = file.mode();
  if (!candidate.empty()) {
    // Read as code page 437, as pages are, the rendering tells a page itself.
    const bool readAsCp437 = encoding == EncodingChoice::kCp437 ||
                             (encoding == EncodingChoice::kAuto && !rendering.readAsUtf8);
    rendering.isAPage =
        readAsCp437 ? isThePageOf(rendering.boardRows, candidate) : isPageOfThisProgram(candidate);
  }
  return rendering;
}

Rendering renderBytes(std::string_view data) {
  data = data.substr(0, data.find(kEndOfData));
  Attempts attempts(kDefaultCanvasWidth, WrapChoice::kAuto, Encoding::kCp437);
  attempts.read(data, ReadLimits{});
  return attempts.finish();
}

}  // namespace tavik
