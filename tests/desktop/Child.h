/*
 * The constructor spawns the program on three pipes, write() and readLine() hold a dialogue with
 * it, and finish() closes its input, drains both outputs and returns its exit status. All reading
 * goes through pump(), which fills two buffers; readLine() takes its lines out of the stdout one,
 * so out() returns only what no readLine() has taken. A child that was never finished is killed
 * and reaped by the destructor.
 */
#pragma once
// The storybook program as a child process with its standard streams piped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class Child {
  public:
    explicit Child(const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err)) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        // The actions run in the order they were added, so the copies onto 0, 1 and 2 exist before
        // the originals go. A child that kept in[1] would hold its own input open and never see
        // its end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&fa, fd);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // While the parent held out[1] or err[1], read() could not report end of file and pump()
        // would never close that stream.
        close(in[0]), close(out[1]), close(err[1]);
        in_ = in[1], out_ = out[0], err_ = err[0];
        // Writing to a child that has already exited then makes write() return false instead of
        // killing the test process.
        signal(SIGPIPE, SIG_IGN);
    }
    ~Child() {
        closeInput();
        // status_ stays -1 until finish() has reaped the child; after that the pid may belong to
        // another process and must not be signalled.
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    bool started() const { return pid_ > 0; }

    bool write(const std::string& text) {
        return in_ >= 0 && ::write(in_, text.data(), text.size()) == ssize_t(text.size());
    }
    void closeInput() {
        if (in_ >= 0) close(in_), in_ = -1;
    }
    // One line of standard output (without the newline); false on timeout or end.
    bool readLine(std::string* line, int timeoutMs = 20000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // One read may bring several lines, so the buffer is searched before waiting for more.
            size_t nl = outBuf_.find('\n');
            if (nl != std::string::npos) {
                *line = outBuf_.substr(0, nl);
                outBuf_.erase(0, nl + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(int(left.count()))) return false;
        }
    }
    // Closes the input, collects both outputs to the end and waits.
    int finish() {
        closeInput();
        while (pump(60000)) {
        }
        int st = 0;
        waitpid(pid_, &st, 0);
        // Death by a signal is reported as a shell does: SIGKILL, number 9, gives 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
    }
    std::string out() const { return outBuf_; }
    std::string err() const { return errBuf_; }

  private:
    // Reads what is there from stdout and stderr; false once both have ended.
    bool pump(int timeoutMs) {
        // poll() skips negative descriptors, so one stream can end while the other is still read.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0) return false;
        if (poll(fds, 2, timeoutMs) <= 0) return false;
        char buf[65536];
        int* fd[2] = {&out_, &err_};
        std::string* into[2] = {&outBuf_, &errBuf_};
        for (int i = 0; i < 2; ++i) {
            // The end of a stream may come as POLLHUP without POLLIN; the read that then returns 0
            // is what closes it.
            if (*fd[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(*fd[i], buf, sizeof buf);
            if (n > 0)
                into[i]->append(buf, size_t(n));
            else
                close(*fd[i]), *fd[i] = -1;
        }
        return true;
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
    std::string outBuf_, errBuf_;
};
