// Waiting for work with a deadline, so that a test whose work hangs fails that case instead of
// ending the whole executable.
#ifndef CFP_TESTS_DEADLINE_H
#define CFP_TESTS_DEADLINE_H

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// Runs work on a thread of its own and waits for it at most the deadline. False when it has not
// finished by then; the thread is then left to itself.
inline bool FinishesWithin(std::chrono::milliseconds deadline, std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, work] {
    work();
    done->set_value();
  }).detach();
  return finished.wait_for(deadline) == std::future_status::ready;
}

#endif
