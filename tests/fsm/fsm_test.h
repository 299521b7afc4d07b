#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "fsm/apply/output.h"
#include "fsm/model/fst_context.h"
#include "fsm/support/io.h"
#include "tests/support/files.h"
#include "tools/netwriter/netwriter.h"

namespace fsm {

using Strings = std::vector<std::string>;
using Nets = std::vector<NETWORK*>;

// Sets the library up, collects what it reports, and leaves its globals as it found them.
class FsmTest : public testing::Test {
 protected:
  FsmTest();
  ~FsmTest() override;

  // All that has been printed on stdout and stderr since the last call, with each error that reached the hook
  // as "[message|routine|value]".
  static std::string Said();

  // The networks of a file with these bytes.
  static Nets Load(std::string_view file);
  static NETWORK* Load(const netwriter::Network& network, const netwriter::Options& options = {});

  static inline bool hook_throws = false;
  FST_CONTEXT context;

 private:
  const IoHooks outer_io_hooks_ = io_hooks;
  FST_CONTEXT* const outer_context_ = current_fst_context;
  ErrorHook outer_error_hook_;
  bool outer_progress_;
};

// A context vector and the steps of applying it.
class Cascade {
 public:
  explicit Cascade(const Nets& nets, APPLY_DIRECTION direction = APPLY_DIRECTION::down,
                   OutputFunction output = collect_io_sequence, bool obey_flags = true);

  // Each result as the names of its symbols, joined.
  Strings Apply(const std::string& text);
  Strings Results() const;

  Owner<APPLY_CONTEXT_VECTOR, free_apply_context_vector> vector;
};

LABEL_ID Id(FatView name);
LABEL_ID Id(FatView upper, FatView lower);
std::string Thin(FatView text);
// The members in their order, parted by spaces; a tuple is upper:lower.
std::string Names(const ALPHABET* alph);
std::string Names(std::span<const LABEL_ID> ids);

// Hex("61 0A") is "a\n".
std::string Hex(std::string_view digits);
// What the function writes to the stream it is given.
std::string Written(const std::function<void(std::FILE*)>& write);

netwriter::Network Accepting(const std::vector<netwriter::Labels>& paths);
// The properties of a network whose arcs carry only the first label of each class.
std::vector<netwriter::Property> ClassProperties(const std::vector<netwriter::Labels>& classes);

}  // namespace fsm
