/*
 * Runs either one child task or the whole test suite: global ChildTask objects fill a map before
 * main starts, and a sole argument that names one selects it.
 */
#include <gmock/gmock.h>

#include <map>
#include <string>

#include "tests/support/system.h"

namespace {

std::map<std::string, int (*)()>& ChildTasks() {
  // Made on first use, so it exists for the global constructors of other files, whatever their
  // order.
  static std::map<std::string, int (*)()> tasks;
  return tasks;
}

}  // namespace

test::ChildTask::ChildTask(const char* task_name, int (*task)()) : name(task_name) {
  ChildTasks()[name] = task;
}

int main(int argc, char** argv) {
  test::IsolateNamedMutexes();
  if (argc == 2 && ChildTasks().contains(argv[1])) return ChildTasks()[argv[1]]();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
