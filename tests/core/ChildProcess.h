#pragma once
// Running a piece of a test in a child process: to bound a call that might block for ever, or to
// have real concurrent writers (and kill them).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace bv::testing_support {

// Runs `body` in a child that is killed by SIGALRM after `seconds`; true when the child ended
// normally with status 0 (the body returned true) in time.
inline bool FinishesWithin(unsigned seconds, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bv::testing_support
