// A program tests start in place of a real one (a Wine loader, a shell, a
// program to end): it maps the file given after --map, tells the test it is
// running by writing one byte on descriptor 3 when that is open, and waits
// at most SECONDS (30 by default) so that no test can leave it behind.
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
    int next = 1;
    if (argc > next + 1 && std::strcmp(argv[next], "--map") == 0) {
        int fd = open(argv[next + 1], O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) return 3;
        close(fd);
        next += 2;
    }
    unsigned seconds = next < argc ? static_cast<unsigned>(std::strtoul(argv[next], nullptr, 10)) : 30;
    if (seconds > 300) seconds = 300;
    static const char ready = 'r';
    if (fcntl(3, F_GETFD) != -1) {
        if (write(3, &ready, 1) != 1) return 4;
        close(3);
    }
    while (seconds > 0) seconds = sleep(seconds);
    return 0;
}
