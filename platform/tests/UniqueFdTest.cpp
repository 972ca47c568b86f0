// An owned file descriptor is closed exactly once, by whoever holds it last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/UniqueFd.h"

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesWhenItsLastHolderGoesAndNotAfterItWasGivenUp)
{
    int raw = -1;
    {
        platform::UniqueFd fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        raw = fd.get();
        platform::UniqueFd moved(std::move(fd));
        EXPECT_FALSE(fd);
        EXPECT_TRUE(isOpen(raw));
        platform::UniqueFd other(open("/dev/null", O_RDONLY | O_CLOEXEC));
        const int replaced = other.get();
        other = std::move(moved);  // the one it held is closed, the moved one kept
        EXPECT_FALSE(isOpen(replaced));
        EXPECT_EQ(other.get(), raw);
    }
    EXPECT_FALSE(isOpen(raw));

    platform::UniqueFd kept(open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = kept.release();
    kept.reset();
    EXPECT_TRUE(isOpen(raw));
    close(raw);

    platform::UniqueFd closing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(closing.close());
    EXPECT_FALSE(closing.close()) << "nothing held any more";
    EXPECT_FALSE(platform::UniqueFd(-1));
}

}  // namespace
