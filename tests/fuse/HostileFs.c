// A FUSE file system for the tests: /endless lists names forever, /stuck never answers a
// listing (a network drive that stopped answering), everything else does not exist.
// Usage: twinlist-hostilefs MOUNTPOINT (stays in the foreground until unmounted or killed).

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int Getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0 || strcmp(path, "/endless") == 0 || strcmp(path, "/stuck") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strncmp(path, "/endless/", 9) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

static int Readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags)
{
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") == 0) {
        static const char* const names[] = {"endless", "stuck"};
        for (off_t i = offset; i < 2; ++i)
            if (filler(buf, names[i], NULL, i + 1, 0))
                break;
        return 0;
    }
    if (strcmp(path, "/endless") == 0) {
        // Each batch the kernel asks for is filled, from where the last one ended, forever.
        for (off_t n = offset;; ++n) {
            char name[32];
            snprintf(name, sizeof name, "e%lld", (long long)n);
            if (filler(buf, name, NULL, n + 1, 0))
                return 0;
        }
    }
    if (strcmp(path, "/stuck") == 0) {
        for (;;)
            pause();
    }
    return -ENOENT;
}

static const struct fuse_operations kOperations = {.getattr = Getattr, .readdir = Readdir};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    char* args[] = {argv[0], "-f", argv[1], NULL};
    return fuse_main(3, args, &kOperations, NULL);
}
