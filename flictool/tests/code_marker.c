/* A library that leaves a file named "code-ran" in the working folder as soon as it is loaded:
 * the proof that a library was loaded and its code run. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark(void)
{
    const int fd = open("code-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}
