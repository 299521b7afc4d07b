#include "engine/fst_glue.h"

#include <optional>

#include "engine/notation.h"
#include "engine/trigrams.h"
#include "fsm/apply/path_filter.h"
#include "platform/encoding.h"
#include "platform/scope_exit.h"
#include "xfbase/fst_strategy_apply.h"
#include "xfbase/fst_utils.h"
#include "xfbase/layer.h"

namespace {

struct Glue {
  platform::CriticalSection* lock = nullptr;
  bool layer_started = false;
  bool engine_started = false;
  // Kept from word to word. The test of AnyFstResult may count results while the word that it tests is
  // still being read, so that word has an input of its own.
  XFUnicodeString input = {};
  XFUnicodeString tested_input = {};
  XFUnicodeString result = {};
  // Each symbol as a result shows it, in Windows-1252; empty until needed. No symbol shows as nothing. Held
  // by pointer, since a host may check after statics are destroyed.
  std::vector<std::string>* rendered = nullptr;
} glue;

// Asks a prefix test about what each path has written so far, as its result would be rendered. A path that
// writes OTHER is not asked about any more, since what that writes depends on the input.
class PrefixFilter final : public fsm::PathFilter {
 public:
  explicit PrefixFilter(const PrefixTest& test) : test_(test) { depths_.push_back({}); }

  // The entries for longer paths than the one asked about are left as they are: the path reaches each length
  // again only through this, which writes its entry first.
  bool allows(std::size_t depth, fsm::LABEL_ID label) override {
    Depth next = depths_[depth];
    const fsm::LABEL_ID written = next.settled ? fsm::EPSILON : fsm::written_symbol(label, kDirection);
    if (written == fsm::OTHER) {
      next.settled = true;
    } else if (written != fsm::EPSILON) {
      prefix_.resize(next.length);
      prefix_.append(Rendered(written));
      next.length = prefix_.size();
      const PrefixVerdict verdict = test_(prefix_, next.mark);
      if (verdict == PrefixVerdict::kFails) return false;
      next.settled = verdict == PrefixVerdict::kMayPassWhateverFollows;
    }
    if (depth + 1 < depths_.size()) {
      depths_[depth + 1] = next;
    } else {
      depths_.push_back(next);
    }
    return true;
  }

 private:
  static constexpr auto kDirection = fsm::APPLY_DIRECTION::up;

  struct Depth {
    std::size_t length = 0;  // Of the prefix that the path has written.
    bool settled = false;
    PrefixMark mark;
  };

  static const std::string& Rendered(fsm::LABEL_ID symbol);

  const PrefixTest& test_;
  std::vector<Depth> depths_;  // For the path of each length.
  std::string prefix_;
};

const std::string& PrefixFilter::Rendered(fsm::LABEL_ID symbol) {
  if (!glue.rendered) glue.rendered = new std::vector<std::string>;
  if (symbol >= glue.rendered->size()) glue.rendered->resize(symbol + std::size_t{1});
  std::string& text = (*glue.rendered)[symbol];
  if (text.empty()) {
    if (XFFstLabelsToText({&symbol, 1}, glue.result) != kXFOk) throw std::bad_alloc();
    text = platform::to_windows_1252(XFUnicodeStringView(&glue.result)).bytes;
  }
  return text;
}

// The characters of the engine's bytes.
constexpr XFByteCode kWindows1252 = [] {
  XFByteCode code{};
  for (std::size_t byte = 0; byte < code.size(); ++byte)
    code[byte] = platform::from_windows_1252(static_cast<char>(byte));
  return code;
}();

// The word, for the layer to read straight from its bytes.
XFFstInput BytesOf(std::string_view word, XFUnicodeString& widened) {
  return XFFstInput::Bytes(word, kWindows1252, widened);
}

// Gives the word to the layer in the buffer; null, as for a word that the layer refuses, when out of memory.
const XFUnicodeString* ToInput(std::string_view word, XFUnicodeString& input) {
  if (XFUnicodeStringEnsure(&input, XFCount(word.size())) != kXFOk) return nullptr;
  *std::ranges::transform(word, input.units, [](char byte) {
     return platform::from_windows_1252(byte);
   }).out = 0;
  input.length = XFCount(word.size());
  return &input;
}

// What one long word or result grew goes back after the call; the usual ones fit.
void ShrinkAfterwards(XFUnicodeString& buffer) {
  constexpr std::uint32_t kKeptUnits = 1024;
  if (buffer.capacity > kKeptUnits) XFUnicodeStringDestroy(&buffer);
}

}  // namespace

platform::CriticalSection* CreateFstLock() { return new (std::nothrow) platform::CriticalSection; }

void DeleteFstLock(platform::CriticalSection* lock) { delete lock; }

FstResult InitFstLayer() {
  if (glue.layer_started) return FstResult::kOk;
  std::unique_ptr<platform::CriticalSection> lock(CreateFstLock());
  if (!lock) return FstResult::kNotStarted;
  const FstLockGuard guard(*lock);
  if (XFInit() != kXFOk || XFFstInit() != kXFOk) {
    XFTerminate();
    return FstResult::kNotStarted;
  }
  glue.lock = lock.release();
  glue.layer_started = true;
  return FstResult::kOk;
}

void TerminateFstLayer() {
  if (!glue.layer_started) return;
  XFUnicodeStringDestroy(&glue.input);
  XFUnicodeStringDestroy(&glue.tested_input);
  XFUnicodeStringDestroy(&glue.result);
  delete glue.rendered;
  XFFstTerminate();
  XFTerminate();
  DeleteFstLock(glue.lock);
  glue = {.engine_started = glue.engine_started};
}

void InitEngineOnce() {
  if (glue.engine_started) return;
  glue.engine_started = true;
  InitFstLayer();
  AllocTrigramTable();
  LoadTrigramTable(kTrigramCounts);
}

void ReleaseEngine() {
  if (!glue.engine_started) return;
  FreeTrigramTable();
  TerminateFstLayer();
  glue.engine_started = false;
}

FstResult LoadFstStrategy(XFFstStrategyApply*& strategy, const char* path) {
  strategy = nullptr;
  if (!glue.layer_started) return FstResult::kNotStarted;
  const XFString id = XFStringBorrow("fst1");
  const XFString file = XFStringBorrow(path);
  Owned<XFFstStrategyApply> made{XFFstStrategyApplyCreate()};
  const Owned<XFVector> ids{XFStringVectorCreate()};
  if (!made || !ids || XFVectorAppend(ids.get(), &id) != kXFOk ||
      XFFstStrategyApplyLoadFst(made.get(), &id, nullptr, &file) != kXFOk ||
      XFFstStrategyApplyAddStep(ids.get(), made.get(), XFFstOutputMode::kEveryPath) != kXFOk) {
    return FstResult::kNotLoaded;
  }
  strategy = made.release();
  return FstResult::kOk;
}

FstResult DeleteFstStrategy(XFFstStrategyApply* strategy) {
  return XFFstStrategyApplyDelete(strategy) == kXFOk ? FstResult::kOk : FstResult::kNotDeleted;
}

std::size_t CountFstResults(XFFstStrategyApply* strategy, std::string_view word) {
  if (!strategy) return 0;
  const FstLockGuard guard(*glue.lock);
  const platform::ScopeExit shrink([] { ShrinkAfterwards(glue.input); });
  return XFFstStrategyApplyCountUp(strategy, BytesOf(word, glue.input));
}

std::size_t FstReadableLength(XFFstStrategyApply* strategy, std::string_view text) {
  // Without a strategy there is no layer, nor a lock, to take.
  std::optional<FstLockGuard> guard;
  if (strategy) guard.emplace(*glue.lock);
  return XFFstStrategyApplyReadableUp(strategy, text, kWindows1252);
}

void FstBytesAfter(XFFstStrategyApply* strategy, std::string_view beginning, std::bitset<256>& bytes) {
  // Without a strategy there is no layer, nor a lock, to take.
  std::optional<FstLockGuard> guard;
  if (strategy) guard.emplace(*glue.lock);
  XFFstStrategyApplyBytesAfterUp(strategy, beginning, kWindows1252, bytes);
}

std::size_t CollectFstResults(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                              std::string_view word, FstDirection direction) {
  if (!strategy) return 0;
  const FstLockGuard guard(*glue.lock);
  const platform::ScopeExit shrink([] { ShrinkAfterwards(glue.input); });
  const auto apply = direction == FstDirection::kUp ? XFFstStrategyApplyUp : XFFstStrategyApplyDown;
  const Owned<XFVector> found{apply(strategy, ToInput(word, glue.input))};
  for (const XFUnicodeString& result : XFVectorElements<const XFUnicodeString>(found.get())) {
    const Owned<XFUnicodeString> text{XFFstLabelStringToText(&result)};
    if (!text) throw std::bad_alloc();
    results.push_back(platform::to_windows_1252(XFUnicodeStringView(text.get())).bytes);
  }
  return XFVectorGetCount(found.get());
}

std::size_t CollectFstResultsUp(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                                std::string_view word) {
  return CollectFstResults(strategy, results, word, FstDirection::kUp);
}

std::size_t CollectFstResultsDown(XFFstStrategyApply* strategy, std::vector<std::string>& results,
                                  std::string_view word) {
  return CollectFstResults(strategy, results, word, FstDirection::kDown);
}

bool AnyFstResult(XFFstStrategyApply* strategy, std::string_view word,
                  const std::function<bool(std::string_view)>& test, const PrefixTest& prefix_test) {
  if (!strategy) return false;
  // The test may take the lock again.
  const FstLockGuard guard(*glue.lock);
  const platform::ScopeExit shrink([] {
    ShrinkAfterwards(glue.tested_input);
    ShrinkAfterwards(glue.result);
  });
  std::optional<PrefixFilter> filter;
  if (prefix_test) filter.emplace(prefix_test);
  // The test runs inside the layer, which takes any exception for its own failure; it is carried past.
  std::exception_ptr failure;
  const bool passed = XFFstStrategyApplyAnyUp(
      strategy, BytesOf(word, glue.tested_input),
      [&](std::span<const fsm::LABEL_ID> symbols) {
        try {
          if (XFFstLabelsToText(symbols, glue.result) != kXFOk) throw std::bad_alloc();
          WorkBuffer bytes(glue.result.length);
          platform::to_windows_1252(XFUnicodeStringView(&glue.result), bytes.room().data());
          return test({bytes.room().data(), glue.result.length});
        } catch (...) {
          failure = std::current_exception();
          return true;
        }
      },
      filter ? &*filter : nullptr);
  if (failure) std::rethrow_exception(failure);
  return passed;
}
