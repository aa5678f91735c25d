#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvalla::testing {

// Records the calls a test's stand-in makes, in order, and chooses which of them fails: the fault
// tests at the engine's file calls and at the system calls behind them share it.
template <typename Call>
class FaultRecorder {
public:
    // Makes the `nth` call of `call` from now on (1 for the next one) fail with `error`, running
    // `alongside` as it fails; with `error` 0 the call does its work after `alongside` ran.
    void fail(Call call, int nth, int error, std::function<void()> alongside = {})
    {
        failures_[call] = {nth, error, std::move(alongside)};
    }

    // Records the call named `name`; gives the error it is to fail with, or 0.
    int failsNow(Call call, const char* name)
    {
        calls_.emplace_back(name);
        const auto failure = failures_.find(call);
        if (failure == failures_.end() || --failure->second.callsLeft > 0)
            return 0;
        const int error = failure->second.error;
        const std::function<void()> alongside = std::move(failure->second.alongside);
        failures_.erase(failure);
        if (alongside)
            alongside();
        return error;
    }

    // Clears the failures set and gives the calls made since the last take.
    std::vector<std::string> take()
    {
        failures_.clear();
        return std::exchange(calls_, {});
    }

private:
    struct Failure {
        int callsLeft;
        int error;
        std::function<void()> alongside;
    };

    std::map<Call, Failure> failures_;
    std::vector<std::string> calls_;
};

}  // namespace korvalla::testing
