#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// Runs `work` in a child process and hands back its result, a plain value sent through a pipe;
// `failure` when the child fails.
template <class Result>
Result inChild(const std::function<Result()>& work, Result failure = Result{}) {
    Result result{};
    int fds[2];
    if (pipe(fds) != 0) {
        return failure;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Result r = work();
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&result);
    while (child > 0 && got < sizeof result) {
        const ssize_t n = read(fds[0], bytes + got, sizeof result - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failure;
    }
    return result;
}
