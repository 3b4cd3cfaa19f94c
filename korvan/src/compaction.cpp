#include <algorithm>

#include "database_impl.h"
#include "cooperator.h"
#include "korvan/json.h"

namespace korvan {
namespace {

// Frees the replaced journal's blocks a few megabytes at a time, pausing
// before each step: freed all at once, inside the rename or the last close, a
// 244 MB journal holds the event loop for about 40 ms, and on a busy disk
// one 4 MB step takes up to 7 ms by itself (smaller steps cost more in all:
// 1 MB steps took 0.76 s for that file against 0.3 s). The file has no name
// on the disk any more, so its content matters to nobody.
QCoro::Task<> releaseInSteps(std::unique_ptr<AppendFile> replaced) {
  constexpr std::uint64_t kStepBytes = 4 << 20;
  try {
    for (std::uint64_t length = replaced->size(); length > 0;) {
      co_await globalCooperator().pauseNow();
      length -= std::min(length, kStepBytes);
      replaced->truncate(length);
    }
  } catch (const FileError&) {
    // The close frees the rest at once; the compaction itself is done.
  }
}

}  // namespace

QCoro::Task<> Database::Impl::compact() {
  // One consistent snapshot of every store, taken before the first pause:
  // commits that land while the file is written are not mixed in; their own
  // appends follow the new file.
  std::vector<std::pair<std::string, std::shared_ptr<const RecordList>>> snapshot;
  for (const auto& store : stores) snapshot.emplace_back(store->name(), store->currentRecords());
  const std::optional<Meta> metaNow = meta;
  const ExportStat before = stat;

  const auto tmp = storage.createTmp();
  // Batches small enough that one write stays within the cooperator's
  // budget; each is handed to the disk at once, so the final sync is short.
  constexpr std::size_t kBatchBytes = 1'000'000;
  ByteBuffer buffer;
  std::int64_t lines = 0;
  if (metaNow) {
    JsonOut metaLine(buffer);
    metaLine.put(metaLineText(*metaNow));
    metaLine.put('\n');
    metaLine.finish();
    ++lines;
  }
  for (const auto& [name, records] : snapshot) {
    for (const auto& record : *records) {
      if (globalCooperator().needCooperate()) co_await globalCooperator().cooperate();
      appendCommitLine(buffer, record->key, name, false, record->value, 0);
      ++lines;
      if (buffer.size() > kBatchBytes) {
        tmp->append(buffer.view());
        tmp->startWriteback();
        buffer.clear();
      }
    }
  }
  if (!buffer.empty()) tmp->append(buffer.view());
  auto replaced = storage.replaceWithTmp(*tmp);
  // Lines of commits made during the compaction still come after it.
  stat = ExportStat{lines + stat.lineCount - before.lineCount, stat.obsoleteLineCount - before.obsoleteLineCount,
                    before.compactCount + 1};
  if (replaced) co_await releaseInSteps(std::move(replaced));
}

}  // namespace korvan
