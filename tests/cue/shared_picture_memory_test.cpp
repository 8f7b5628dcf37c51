#include "cue/shared_picture_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstddef>
#include <limits>

#include "support/left_out_of_core_dumps.h"

namespace morvi {
namespace {

constexpr std::size_t kPicture = 1920 * 1080 * 4;

// What the server writes through the descriptor it is sent shows here; the descriptor goes to no
// program this one starts, and the pages to no core dump.
TEST(PictureMemoryFile, ShowsWhatIsWrittenThroughItsDescriptorAndNothingLeaves) {
    PictureMemoryFile memory{kPicture};
    ASSERT_TRUE(memory.mapped());
    EXPECT_TRUE(left_out_of_core_dumps(memory.bytes(), kPicture));
    const int descriptor = memory.give_descriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(memory.give_descriptor(), -1);
    EXPECT_TRUE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    const unsigned char last = 0xa5;
    ASSERT_EQ(pwrite(descriptor, &last, 1, kPicture - 1), 1);
    close(descriptor);
    EXPECT_EQ(memory.bytes()[kPicture - 1], last);
    EXPECT_EQ(memory.bytes()[0], 0);
}

// The server attaches the segment by its id after it has been marked for removal, and the segment
// goes once neither side has it attached.
TEST(PictureSegment, IsMarkedForRemovalYetAttachableUntilBothSidesLetGo) {
    int id = -1;
    {
        const PictureSegment segment{kPicture};
        ASSERT_TRUE(segment.attached());
        id = segment.id();
        EXPECT_TRUE(left_out_of_core_dumps(segment.bytes(), kPicture));
        shmid_ds state{};
        ASSERT_EQ(shmctl(id, IPC_STAT, &state), 0);
        EXPECT_TRUE(state.shm_perm.mode & SHM_DEST);

        void* server = shmat(id, nullptr, 0);
        ASSERT_NE(server, reinterpret_cast<void*>(-1));
        static_cast<unsigned char*>(server)[kPicture - 1] = 0x5a;
        EXPECT_EQ(segment.bytes()[kPicture - 1], 0x5a);
        shmdt(server);
    }
    shmid_ds state{};
    EXPECT_EQ(shmctl(id, IPC_STAT, &state), -1);
}

TEST(PictureMemory, NoneForAnEmptyOrImpossibleSize) {
    for (const std::size_t size : {std::size_t{0}, std::numeric_limits<std::size_t>::max() / 2}) {
        EXPECT_FALSE(PictureMemoryFile{size}.mapped()) << size;
        const PictureSegment segment{size};
        EXPECT_FALSE(segment.attached()) << size;
    }
}

}  // namespace
}  // namespace morvi
