// Work the programs hand to a second thread so that it overlaps their own: reading the at queue's
// jobs, clearing the old wake-up, loading the font configuration, Setup's first load of its tasks.
#pragma once

#include <functional>
#include <future>
#include <system_error>
#include <type_traits>

// Starts the task on a thread of its own. When the host gives no more threads, the task runs here
// before the call returns, so the caller's work is only slower, never lost: either way the future
// holds the task's result.
template <typename Task> std::future<std::invoke_result_t<Task&>> StartOnSecondThread(Task task) {
    using Result = std::invoke_result_t<Task&>;
    try {
        return std::async(std::launch::async, task);
    } catch (const std::system_error&) {
        std::promise<Result> here;
        if constexpr (std::is_void_v<Result>) {
            std::invoke(task);
            here.set_value();
        } else {
            here.set_value(std::invoke(task));
        }
        return here.get_future();
    }
}
