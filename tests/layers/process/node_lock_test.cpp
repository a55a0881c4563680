// Node locks: the first node no one holds is taken, a held one is passed
// over, a lock lets go when its owner goes (moved owners included), and a
// lock held by another process counts as held.
#include "layers/process/node_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include "tests/layers/process/process_fixture.h"

namespace taviron::process {
namespace {

class NodeLockTest : public ProcessTest {
 protected:
  std::vector<std::string> Nodes(int count) const {
    std::vector<std::string> nodes;
    for (int i = 1; i <= count; ++i) {
      const std::filesystem::path node = dir_ / ("node" + std::to_string(i));
      std::filesystem::create_directory(node);
      nodes.push_back(node.string());
    }
    return nodes;
  }
};

TEST_F(NodeLockTest, TheFirstFreeNodeIsTakenAndLetGoWithItsOwner) {
  const std::vector<std::string> nodes = Nodes(2);
  std::optional<NodeLock> first = TakeFreeNode(nodes);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Position(), 1);
  EXPECT_EQ(first->Directory(), nodes[0]);
  std::optional<NodeLock> second = TakeFreeNode(nodes);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Position(), 2);
  EXPECT_FALSE(TakeFreeNode(nodes));

  // A moved lock still holds its node; its owner's end lets it go.
  NodeLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(TakeFreeNode(nodes));
  { const NodeLock gone = std::move(moved); }
  std::optional<NodeLock> again = TakeFreeNode(nodes);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Position(), 1);
}

TEST_F(NodeLockTest, ANodeThatCannotBeLockedIsPassedOver) {
  std::vector<std::string> nodes = Nodes(1);
  nodes.insert(nodes.begin(), (dir_ / "missing").string());
  // A lock file that is a link is not followed.
  std::filesystem::create_directory(dir_ / "linked");
  std::filesystem::create_symlink(dir_ / "elsewhere", dir_ / "linked" / kLockFileName);
  nodes.insert(nodes.begin() + 1, (dir_ / "linked").string());
  std::optional<NodeLock> taken = TakeFreeNode(nodes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Position(), 3);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));
}

TEST_F(NodeLockTest, ALockHeldByAnotherProcessCountsAsHeldUntilItEnds) {
  const std::vector<std::string> nodes = Nodes(1);
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);
    const std::optional<NodeLock> held = TakeFreeNode(nodes);
    const char taken = held ? 'y' : 'n';
    (void)!::write(ready[1], &taken, 1);
    char done = 0;
    (void)!::read(release[0], &done, 1);
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  EXPECT_FALSE(TakeFreeNode(nodes));
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(TakeFreeNode(nodes));
  for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);
}

}  // namespace
}  // namespace taviron::process
