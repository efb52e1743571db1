// The save path every output takes: each promise written at the top of model/save_file.h, for
// the unnamed temporary and for the named one the save falls back to.
//
// This program is built on its own because it puts its own fsync in front of the system's, to see
// what a save syncs and when.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "picture/bmp.h"
#include "scratch_files.h"
#include "system/save_file.h"

namespace {
// Empty except while a test watches, so the other tests' syncs go straight to the system.
std::function<void(int)> onFsync;  // set by a test to watch the syncs
}  // namespace

// A definition in the program itself is found before the C library's, so a save's fsync arrives
// here. It makes the system call directly because calling fsync by name would recurse. The result
// and errno pass through unchanged, so a failing sync still looks like one.
extern "C" int fsync(int fd) {
  if (onFsync) onFsync(fd);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ReadFileBytes;
using ::testing::StartsWith;
using testing::TScratchDir;
using TTemporary = TSaveFile::TTemporary;

// Bytes that show a truncated or shifted copy.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // With i * 7 alone the bytes would repeat every 256, and a copy shifted by 256 would look right.
  // The second term breaks that: byte 0 is 0, while byte 256 is 1792 + 1 = 1793, which is 1 after
  // the cast.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Writes directly, without TSaveFile, so the starting files do not depend on the code under test.
// The stream is a temporary, closed at the end of the statement, so the bytes are in the file on
// return.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One complete save. If Write or Commit throws, the file object is destroyed on the way out
// without having been committed.
void Save(const std::string& path, const std::string& bytes,
          TTemporary temporary = TTemporary::Unnamed) {
  TSaveFile file(path, temporary);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The reason a save gives for failing, or "" when it succeeds.
std::string SaveFailure(const std::string& path, const std::string& bytes,
                        TTemporary temporary = TTemporary::Unnamed) {
  try {
    Save(path, bytes, temporary);
  } catch (const TFileError& error) {
    // The error must carry the name the caller gave, not that of a temporary or of a link's
    // target. EXPECT is used because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(error.Path, path);
    return error.Reason;
  }
  return "";
}

// Uses lstat, so a link is described itself and not the file behind it. On failure the test is
// marked failed and the zeroed structure is returned.
struct stat LStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string LinkText(const std::string& path) {
  // With an error code, read_symlink returns an empty path instead of throwing, so a link that was
  // replaced by a file shows up as a failed comparison.
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

// Major number 1 is Linux's group of memory devices, where minor 3 is the null device and 7 the
// full one. Returns false when the system refuses, as it does for callers without the privilege.
bool MakeDevice(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

// Everything in the folder, sorted, links listed under their own names and not followed.
std::vector<std::string> Listing(const TScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
    names.push_back(entry.path().lexically_relative(dir.Path()).string());
  // Directory iteration has no fixed order, and the callers compare position by position.
  std::sort(names.begin(), names.end());
  return names;
}

// The text becomes part of a test's name, so it may hold only letters, digits and underscores and
// must differ for the two kinds.
std::string Describe(TTemporary temporary) {
  return temporary == TTemporary::Unnamed ? "Unnamed" : "Named";
}

// Each TEST_P of this class runs twice, once for each kind of temporary.
class SaveEitherWay : public ::testing::TestWithParam<TTemporary> {};

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveEitherWay,
                         ::testing::Values(TTemporary::Unnamed, TTemporary::Named),
                         [](const auto& info) { return Describe(info.param); });

// 1. Whole or nothing.

TEST_P(SaveEitherWay, ANewOrReplacedFileHoldsExactlyTheNewBytesAndNothingElseIsLeft) {
  TScratchDir dir;
  // A mask of 027 takes write from the group and everything from others: 0666 becomes 0640. The
  // mask belongs to the whole process, so it is put back as soon as the save is done.
  const mode_t previousMask = ::umask(027);
  const std::string bytes = Pattern(300'000);
  Save(dir.File("new"), bytes, GetParam());
  ::umask(previousMask);
  // The old file is far longer than the three new bytes, so overwriting without truncating would
  // leave a tail of x.
  WriteText(dir.File("longer"), std::string(1'000'000, 'x'));
  Save(dir.File("longer"), "abc", GetParam());

  EXPECT_EQ(ReadFileBytes(dir.File("new")), bytes);
  EXPECT_EQ(LStat(dir.File("new")).st_mode & 07777, 0640u) << "0666 less the umask";
  EXPECT_EQ(ReadFileBytes(dir.File("longer")), "abc");
  EXPECT_THAT(dir.Entries(), ElementsAre("longer", "new"));
}

TEST_P(SaveEitherWay, NothingIsSeenUnderTheFinalNameUntilCommitAndAnAbandonedSaveLeavesNoTrace) {
  TScratchDir dir;
  const std::string path = dir.File("picture.bmp");
  WriteText(path, "previous");
  {
    // Leaving this block without Commit is what abandons the save.
    TSaveFile file(path, GetParam());
    file.Write("new bytes", 9);
    EXPECT_EQ(ReadFileBytes(path), "previous");
    if (GetParam() == TTemporary::Unnamed)
      EXPECT_THAT(dir.Entries(), ElementsAre("picture.bmp"))
          << "the data has no name while it is written";
    else
      EXPECT_THAT(dir.Entries(), ElementsAre(StartsWith(SaveTemporaryPrefix), "picture.bmp"));
  }
  EXPECT_EQ(ReadFileBytes(path), "previous");
  EXPECT_THAT(dir.Entries(), ElementsAre("picture.bmp"));
}

TEST_P(SaveEitherWay, AFileSizeLimitIsReportedAsFileTooLargeAndLeavesThePreviousFile) {
  // Without care the limit's signal, SIGXFSZ, ends the whole process.
  TScratchDir dir;
  const std::string path = dir.File("map.dump");
  WriteText(path, "previous");
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  // Only the soft limit is lowered, so it can be raised again without privilege. The save needs
  // 1,000,000 bytes and fails part-way. The limit holds for the whole process, so it is restored
  // before anything is checked or reported.
  limited.rlim_cur = 100'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string reason = SaveFailure(path, Pattern(1'000'000), GetParam());
  ::setrlimit(RLIMIT_FSIZE, &previous);

  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(ReadFileBytes(path), "previous");
  EXPECT_THAT(dir.Entries(), ElementsAre("map.dump"));
}

// 2. Links are followed.

struct TLinkCase {
  // Also becomes the test's name once other characters are turned into underscores, so the texts
  // must stay distinct after that change.
  const char* Why;
  // The save goes through the first link listed.
  std::vector<std::pair<const char*, const char*>> Links;  // name, what it points to (in order)
  const char* Written;                                     // the file that must take the bytes
};

// A relative target counts from the folder its link lies in: sub/out pointing to ../real leads to
// real at the top. In the chain, out leads to hop and hop to sub/real, so both links must survive
// and sub/real takes the bytes.
const TLinkCase LinkCases[] = {
    {"link beside its file", {{"out", "real"}}, "real"},
    {"relative link into a folder", {{"out", "sub/real"}}, "sub/real"},
    {"relative link from inside a folder", {{"sub/out", "../real"}}, "real"},
    {"chain of links", {{"out", "hop"}, {"hop", "sub/real"}}, "sub/real"},
    {"link to nothing", {{"out", "sub/created"}}, "sub/created"},
    {"absolute link", {{"out", "@/sub/real"}}, "sub/real"},  // @ stands for the scratch folder
};

// GoogleTest finds this by argument lookup, so it must stay in the type's namespace. It makes a
// failure show the description instead of the structure's raw bytes.
void PrintTo(const TLinkCase& c, std::ostream* out) { *out << c.Why; }

class SaveThroughLinks : public ::testing::TestWithParam<TLinkCase> {};

INSTANTIATE_TEST_SUITE_P(Links, SaveThroughLinks, ::testing::ValuesIn(LinkCases),
                         [](const auto& info) {
                           // Test names allow no spaces: "link to nothing" becomes
                           // link_to_nothing.
                           std::string name = info.param.Why;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_P(SaveThroughLinks, TheLinksStayAndTheFileTheyLeadToIsReplaced) {
  const TLinkCase& c = GetParam();
  TScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "sub");
  WriteText(dir.File("real"), "previous");
  WriteText(dir.File("sub/real"), "previous");
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& [name, target] : c.Links) {
    std::string to = target;
    // The scratch folder is known only at run time. Dropping the @ keeps the slash, so
    // "@/sub/real" becomes the folder's path followed by /sub/real.
    if (to.starts_with('@')) to = dir.Path().string() + to.substr(1);
    std::filesystem::create_symlink(to, dir.File(name));
    links.emplace_back(name, to);
  }
  // Taken before the save, so that any temporary left in either folder shows as an extra name
  // afterwards.
  const std::vector<std::string> before = Listing(dir);

  const std::string first = c.Links.front().first;
  Save(dir.File(first), "new bytes");

  for (const auto& [name, to] : links)
    EXPECT_EQ(LinkText(dir.File(name)), to) << name << " is still the same link";
  EXPECT_EQ(ReadFileBytes(dir.File(c.Written)), "new bytes");
  for (const char* other : {"real", "sub/real"}) {
    // The file the links do not lead to must be untouched. The conversion to std::string compares
    // the characters rather than two pointers.
    if (std::string(other) != c.Written) {
      EXPECT_EQ(ReadFileBytes(dir.File(other)), "previous") << other;
    }
  }
  std::vector<std::string> after = before;
  // Only "link to nothing" adds a name, sub/created. In the other cases the listing must be
  // exactly what it was.
  if (std::find(after.begin(), after.end(), c.Written) == after.end()) after.push_back(c.Written);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(Listing(dir), after);
}

TEST(SaveFile, ALoopOfLinksIsReportedAndChangesNothing) {
  TScratchDir dir;
  std::filesystem::create_symlink("b", dir.File("a"));
  std::filesystem::create_symlink("a", dir.File("b"));
  EXPECT_EQ(SaveFailure(dir.File("a"), "x"), std::strerror(ELOOP));
  EXPECT_THAT(Listing(dir), ElementsAre("a", "b"));
  EXPECT_EQ(LinkText(dir.File("a")), "b");
  std::filesystem::remove(dir.File("a"));  // the scratch folder's clean-up cannot walk a loop
}

// 3. Mode and owner kept. 4. What the caller may not write is refused.

struct TPermissionCase {
  const char* Why;
  mode_t Mode;
  uid_t Uid;  // 0, or kOther: a user and group the caller is not
  gid_t Gid;
  // When true the save must fail and leave bytes, mode and owner alone; when false the bytes
  // change while mode and owner stay.
  bool Refused;
};

// The test that uses it runs only as user 0, so this number is not the caller's own user ID.
constexpr unsigned kOther = 4321;

// The caller is root, whom the kernel would let write any of these, so the expected refusals
// follow the mode bits instead. Just one class of bits counts: the owner of a 0464 file is refused
// although its group may write. Mode 0664 with group 0 is accepted through the caller's group, and
// 0646 through the bits for others.
const TPermissionCase PermissionCases[] = {
    {"own private file", 0600, 0, 0, false},
    {"own file others may read", 0644, 0, 0, false},
    {"own executable", 0755, 0, 0, false},
    {"own read-only file", 0444, 0, 0, true},
    {"own file writable only by its group", 0464, 0, 0, true},
    {"another user's file", 0644, kOther, kOther, true},
    {"another user's file the caller's group may write", 0664, kOther, 0, false},
    {"another user's file anyone may write", 0646, kOther, kOther, false},
    {"set-group-ID file of another user and group", 02666, kOther, kOther, false},
};

void PrintTo(const TPermissionCase& c, std::ostream* out) { *out << c.Why; }

// Combine pairs each of the nine cases with both kinds of temporary, giving 18 tests.
class SavePermissions : public ::testing::TestWithParam<std::tuple<TPermissionCase, TTemporary>> {};

INSTANTIATE_TEST_SUITE_P(Permissions, SavePermissions,
                         ::testing::Combine(::testing::ValuesIn(PermissionCases),
                                            ::testing::Values(TTemporary::Unnamed,
                                                              TTemporary::Named)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).Why;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           // Both kinds share the case's description, so the suffix keeps the
                           // names unique, as in own_private_file_Named.
                           return name + "_" + Describe(std::get<1>(info.param));
                         });

TEST_P(SavePermissions, AWritableFileKeepsModeAndOwnerAndAnUnwritableOneIsLeftAlone) {
  const auto& [c, temporary] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  TScratchDir dir;
  const std::string path = dir.File("out.png");
  WriteText(path, "previous");
  ASSERT_EQ(::chown(path.c_str(), c.Uid, c.Gid), 0);
  // The mode comes after the owner because chown can clear the set-user-ID and set-group-ID bits.
  ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);

  const std::string reason = SaveFailure(path, "new bytes", temporary);

  EXPECT_EQ(reason, c.Refused ? "File access denied" : "");
  EXPECT_EQ(ReadFileBytes(path), c.Refused ? "previous" : "new bytes");
  const struct stat st = LStat(path);
  // The mask 07777 includes the set-ID bits, so a file of mode 02666 that came back as 0666 would
  // fail here.
  EXPECT_EQ(st.st_mode & 07777, c.Mode);
  EXPECT_EQ(st.st_uid, c.Uid);
  EXPECT_EQ(st.st_gid, c.Gid);
  EXPECT_THAT(dir.Entries(), ElementsAre("out.png"));
}

// Renaming over a file needs write permission on the folder, not on the file. With the folder at
// 0777 a rename would go through, so the refusal has to come from the file's own mode, 0644 and
// owned by root.
TEST(SaveFile, AFileTheSystemWillNotLetTheCallerWriteIsRefusedEvenInAWritableFolder) {
  // Root's own file in a folder anyone may write, saved by an unprivileged file-system user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TScratchDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  const std::string path = dir.File("tmpsat.bmp");
  WriteText(path, "previous");
  ::chmod(path.c_str(), 0644);
  std::string reason;
  {
    // Lives only for the save; the checks and the folder's removal come after the block.
    testing::TUnprivilegedFiles unprivileged;
    reason = SaveFailure(path, "new bytes");
  }
  EXPECT_EQ(reason, "File access denied");
  EXPECT_EQ(ReadFileBytes(path), "previous");
  EXPECT_THAT(dir.Entries(), ElementsAre("tmpsat.bmp"));
}

// 5. Special files are written in place; a directory is refused.

TEST(SaveFile, DevicesAreWrittenInPlaceAndStayDevices) {
  TScratchDir dir;
  if (!MakeDevice(dir.File("null"), 3) || !MakeDevice(dir.File("full"), 7))
    GTEST_SKIP() << "this system does not let the tests make device nodes";
  EXPECT_EQ(SaveFailure(dir.File("null"), Pattern(100'000)), "");
  // Writing to the full device fails with the error of a disk without space, which tests that
  // report without filling a real disk.
  EXPECT_EQ(SaveFailure(dir.File("full"), Pattern(100'000)), "Disk full");
  for (const char* name : {"null", "full"})
    EXPECT_TRUE(S_ISCHR(LStat(dir.File(name)).st_mode)) << name;
  EXPECT_THAT(dir.Entries(), ElementsAre("full", "null"));
}

TEST(SaveFile, AFifoIsWrittenToItsReaderAndAReaderThatLeavesIsABrokenPipe) {
  TScratchDir dir;
  const std::string fifo = dir.File("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Far more than a pipe holds by default, so the save must keep writing while the reader drains
  // it, and cannot finish into the buffer alone.
  const std::string bytes = Pattern(1'000'000);

  // The guard, a second writer, lets the reader open at once and keeps it reading until the
  // test has seen the save return.
  const int guard = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  std::string received;
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  const std::string reason = SaveFailure(fifo, bytes);
  ::close(guard);
  // The reader stops at end of file, which comes once the last writer has closed. The guard is
  // such a writer, so joining before closing it would wait for ever.
  reader.join();
  EXPECT_EQ(reason, "");
  EXPECT_EQ(received, bytes);

  // A reader that leaves once the data starts: more than a pipe holds cannot be written. Without
  // care the write's SIGPIPE ends the whole process.
  const int leaving = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // This reading end is open before the save starts, so the save's own open need not wait. The
  // thread wakes at the first bytes and closes it. The guard, which could also read, is already
  // closed, so no reader remains and the next write fails with EPIPE.
  std::thread leaver([&] {
    pollfd data{leaving, POLLIN, 0};
    ::poll(&data, 1, 60'000);  // the limit only keeps a broken save from hanging the test
    ::close(leaving);
  });
  const std::string broken = SaveFailure(fifo, bytes);
  leaver.join();
  EXPECT_EQ(broken, std::strerror(EPIPE));

  EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
  EXPECT_THAT(dir.Entries(), ElementsAre("pipe.bmp"));
}

TEST(SaveFile, ASocketOrAFolderIsRefusedAndStaysAsItWas) {
  TScratchDir dir;
  const std::string socketPath = dir.File("socket.png");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because strcpy also writes the terminating zero.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  std::filesystem::create_directory(dir.Path() / "folder");

  // ENXIO is what Linux gives for opening a socket by its path.
  EXPECT_EQ(SaveFailure(socketPath, "x"), std::strerror(ENXIO));
  EXPECT_EQ(SaveFailure(dir.File("folder"), "x"), "Is a directory");
  // A trailing slash or "/." still names the folder, and must give the same reason rather than one
  // about a missing name.
  EXPECT_EQ(SaveFailure(dir.File("folder/"), "x"), "Is a directory");
  EXPECT_EQ(SaveFailure(dir.File("folder/."), "x"), "Is a directory");
  ::close(sock);
  EXPECT_TRUE(S_ISSOCK(LStat(socketPath).st_mode));
  EXPECT_THAT(dir.Entries(), ElementsAre("folder", "socket.png"));
}

// 6. Any name the system accepts works.

TEST_P(SaveEitherWay, TheLongestNameTheSystemAcceptsWorksAndOneLongerIsReported) {
  TScratchDir dir;
  // 255 bytes is the usual limit for one name on Linux. A temporary named by lengthening the final
  // name would exceed it, so this save would fail; one more character must be reported as
  // ENAMETOOLONG.
  const std::string longest(255, 'n');
  Save(dir.File(longest), "bytes", GetParam());
  EXPECT_EQ(ReadFileBytes(dir.File(longest)), "bytes");
  EXPECT_EQ(SaveFailure(dir.File(longest + "n"), "bytes", GetParam()), std::strerror(ENAMETOOLONG));
  EXPECT_THAT(dir.Entries(), ElementsAre(longest));
}

// 7. Nothing is left behind.

// Runs `work` in a child process and returns how it ended, as waitpid reports it: exit status 3
// if `work` threw.
int InChild(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The child has copies of the parent's objects, the scratch folder among them. Catching
    // everything and ending with _exit keeps it from unwinding into the test runner, which would
    // run their destructors and delete the folder the parent still checks.
    try {
      work();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

std::vector<std::string> Temporaries(const TScratchDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.Entries())
    if (name.starts_with(SaveTemporaryPrefix)) names.push_back(name);
  return names;
}

TEST(SaveFile, ANamedTemporaryOfAKilledProcessIsRemovedByTheNextSaveIntoItsFolderButALiveOneIsNot) {
  TScratchDir dir;
  WriteText(dir.File("map.dump"), "previous");
  // SIGKILL cannot be caught, so neither a destructor nor a signal handler runs. A named temporary
  // is needed here because an unnamed one disappears with its process.
  const int status = InChild([&] {
    TSaveFile file(dir.File("map.dump"), TTemporary::Named);
    file.Write("unfinished", 10);
    ::raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  const std::vector<std::string> leftovers = Temporaries(dir);
  ASSERT_EQ(leftovers.size(), 1u) << "a killed process cannot clean up";

  // The next save, by a process that is still at work on it.
  TSaveFile live(dir.File("live.png"), TTemporary::Named);
  live.Write("live", 4);
  const std::vector<std::string> ours = Temporaries(dir);
  // Still one temporary, but a different one: starting the live save removed the old file before
  // adding its own.
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_NE(ours[0], leftovers[0]) << "the killed process's temporary was removed";

  // Runs while the live save is uncommitted. Both temporaries bear the same prefix, so the
  // clean-up must tell an abandoned one from one in use by more than its name.
  Save(dir.File("other.png"), "other");
  EXPECT_THAT(dir.Entries(), ElementsAre(ours[0], "map.dump", "other.png"))
      << "a live temporary stays";
  // Shows that the live temporary was still usable, not merely still listed.
  live.Commit();
  EXPECT_EQ(ReadFileBytes(dir.File("live.png")), "live");
  EXPECT_EQ(ReadFileBytes(dir.File("map.dump")), "previous");
  EXPECT_THAT(dir.Entries(), ElementsAre("live.png", "map.dump", "other.png"));
}

class SaveInterrupted : public ::testing::TestWithParam<int> {};

// The abbreviations INT, TERM and HUP serve as test names.
INSTANTIATE_TEST_SUITE_P(Signals, SaveInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(SaveInterrupted, TheSignalRemovesTheTemporaryAndStillEndsTheProcess) {
  const int signal = GetParam();
  TScratchDir dir;
  WriteText(dir.File("map.dump"), "previous");
  const int status = InChild([&] {
    // Called in the child, so the test runner's own signal handling stays as it was.
    RemoveUnfinishedSavesOnSignals();
    TSaveFile file(dir.File("map.dump"), TTemporary::Named);
    file.Write("unfinished", 10);
    ::raise(signal);
  });
  // The process must die of the signal itself, not exit with a code, so that whoever started it
  // can see that it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  EXPECT_EQ(ReadFileBytes(dir.File("map.dump")), "previous");
  EXPECT_THAT(dir.Entries(), ElementsAre("map.dump"));
}

TEST(SaveSignals, AnIgnoredSignalStaysIgnored) {
  TScratchDir dir;
  const int status = InChild([&] {
    ::signal(SIGINT, SIG_IGN);
    // Must respect the setting made just before it. If it took over SIGINT regardless, raise would
    // end the child; as it is, raise returns, Commit runs and the child exits with 0.
    RemoveUnfinishedSavesOnSignals();
    TSaveFile file(dir.File("map.dump"), TTemporary::Named);
    file.Write("done", 4);
    ::raise(SIGINT);
    file.Commit();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadFileBytes(dir.File("map.dump")), "done");
}

// 8. Durable: the data is synced before it is named, the folder after the rename.

TEST_P(SaveEitherWay, TheDataIsSyncedBeforeItIsNamedAndTheFolderAfterTheRename) {
  TScratchDir dir;
  const std::string path = dir.File("tmpaer.bmp");
  WriteText(path, "previous");
  // The folder's inode number lets the hook recognise a sync of this folder.
  const struct stat folder = LStat(dir.Path().string());
  std::vector<std::string> syncs;
  onFsync = [&](int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    // Reading the final name at the moment of the sync tells whether the rename has happened yet.
    const std::string now = ReadFileBytes(path) == "new bytes" ? "new" : "previous";
    if (S_ISDIR(st.st_mode) && st.st_ino == folder.st_ino)
      syncs.push_back("folder, final name " + now);
    if (S_ISREG(st.st_mode)) syncs.push_back("data, final name " + now);
  };
  Save(path, "new bytes", GetParam());
  // The hook refers to this test's local variables, so it must be gone before they are, or a later
  // save would call it through dangling references.
  onFsync = nullptr;
  // Exactly two syncs in this order. Naming the data first could leave an incomplete file under
  // the final name after a crash; without the second sync the rename itself could be lost.
  EXPECT_THAT(syncs, ElementsAre("data, final name previous", "folder, final name new"));
}

// Whether two saves write one file.

struct TSameCase {
  // Both names are relative to the scratch folder.
  const char* A;
  const char* B;
  bool Same;
};

TEST(SameSaveTarget, ComparesTheFilesNotTheirNames) {
  TScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "a" / "b");
  WriteText(dir.File("x"), "x");
  std::filesystem::create_symlink("x", dir.File("link-to-x"));
  // A second name for the same file, with no link to follow, so comparing resolved paths would not
  // be enough.
  std::filesystem::create_hard_link(dir.File("x"), dir.File("hard-x"));
  std::filesystem::create_symlink("a/b", dir.File("deep"));
  std::filesystem::create_symlink("a", dir.File("folder-link"));
  std::filesystem::create_symlink("new", dir.File("link-to-nothing"));

  // Some targets do not exist yet, such as new and a/new, so there is no file to compare and the
  // folder and the last name must decide. Removing ".." from the text would turn deep/../y.png
  // into y.png, although deep leads to a/b and its parent is a.
  const TSameCase cases[] = {
      {"x", "x", true},
      {"x", "./x", true},
      {"x", "a/../x", true},
      {"x", "link-to-x", true},
      {"x", "hard-x", true},
      {"deep/../y.png", "y.png", false},  // deep/.. is the folder a
      {"deep/../y.png", "a/y.png", true},
      {"folder-link/new", "a/new", true},
      {"link-to-nothing", "new", true},
      {"new", "other", false},
      {"x", "a/x", false},
  };
  for (const TSameCase& c : cases)
    EXPECT_EQ(SameSaveTarget(dir.File(c.A), dir.File(c.B)), c.Same) << c.A << " and " << c.B;
}

}  // namespace
}  // namespace orvane
