#include "prepare/rendering.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "common/pc_text.h"
#include "prepare/page_form.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"

namespace tavik {

namespace {

// One rendering of the data, which stops reading where the limits say, on
// its own, so that it ends as it would if it were the only one.
class Attempt {
 public:
  Attempt(int width, Wrap wrap) : rendering_{Canvas(width, wrap), {}, {}, false, {}} {}
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;

  bool reading() const { return reading_; }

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
    rendering_.losses.lookAlikes = lookAlikeCells(rendering_.canvas);
    rendering_.losses.screenOf24Rows = lastShownRow(rendering_.canvas) == kGridRows + 1;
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
  ArtParser parser_{rendering_.canvas, rendering_.losses};
  bool reading_ = true;
  std::uint64_t read_ = 0;
  std::uint64_t unchanged_ = 0;  // the bytes read since the canvas last changed
};

}  // namespace

bool looksMadeOnATerminal(const FullRows& rows) {
  return rows.endedByLineFeed >= 2 && 4 * rows.endedByLineFeed >= 3 * rows.all;
}

namespace {

// The rendering of the blocks `nextBlock` gives, up to an empty one.
template <class NextBlock>
Rendering renderBlocks(NextBlock&& nextBlock, int width, WrapChoice wrap,
                       const ReadLimits& limits) {
  // The immediate rendering first: its full rows choose between the two.
  std::optional<Attempt> immediate, deferred;
  if (wrap != WrapChoice::kDeferred) immediate.emplace(width, Wrap::kImmediate);
  if (wrap != WrapChoice::kImmediate) deferred.emplace(width, Wrap::kDeferred);
  for (std::string_view block = nextBlock(); !block.empty(); block = nextBlock()) {
    if (immediate) immediate->read(block, limits);
    if (deferred) deferred->read(block, limits);
    if (!(immediate && immediate->reading()) && !(deferred && deferred->reading())) break;
  }
  Rendering rendering = immediate ? immediate->finish() : deferred->finish();
  if (immediate && deferred && looksMadeOnATerminal(rendering.fullRows)) {
    const FullRows fullRows = rendering.fullRows;
    rendering = deferred->finish();
    rendering.fullRows = fullRows;
    rendering.madeOnATerminal = true;
  }
  return rendering;
}

}  // namespace

Rendering renderPicture(const std::string& path, WrapChoice wrap, const ReadLimits& limits,
                        const std::optional<FileIdentity>& expected) {
  PictureFile file(path, expected);
  const int width = file.width() > 0 ? file.width() : kDefaultCanvasWidth;
  std::string candidate;
  bool first = true;
  const auto nextBlock = [&] {
    const std::string_view block = file.nextBlock();
    // A page lies whole in the first block of its file.
    if (first && file.regular() && block.size() == file.size() && mayBeAPage(block)) {
      candidate = block;
    }
    first = false;
    return block;
  };
  Rendering rendering = renderBlocks(nextBlock, width, wrap, limits);
  rendering.picture = file.identity();
  if (file.regular()) rendering.mode = file.mode();
  rendering.pageCandidate = std::move(candidate);
  return rendering;
}

Rendering renderBytes(std::string_view data, WrapChoice wrap) {
  data = data.substr(0, data.find(kEndOfData));
  const auto nextBlock = [&] { return std::exchange(data, std::string_view{}); };
  return renderBlocks(nextBlock, kDefaultCanvasWidth, wrap, ReadLimits{});
}

}  // namespace tavik
