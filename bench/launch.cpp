// launch PATH [ARGUMENT...]: starts the program at PATH in a child and exits at once, leaving the
// child to the nearest subreaper (the benchmark). A child's peak resident memory starts from that
// of the process it was forked from, so the benchmark, an interpreter of many megabytes, starts
// the program through this small static process rather than forking it itself.

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    return child < 0 ? 1 : 0;
}
