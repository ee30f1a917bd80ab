#include "prepare/target_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prepare/picture_file.h"
#include "prepare/sources.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

TEST(PageIndex, KeepsThePagesAndTheSpellingsOfDisplayFiles) {
  PageIndex index;
  for (const char* name : {"ART-P01.ANS", "ART-P01.BBS", "ART-P02.ANS", "art-p02.bbs",
                           "Art-P02.bbs", "ART-P05.ANS", "art-p03.ans", "notes.txt", "ART.ANS"}) {
    index.add(name);
  }
  EXPECT_TRUE(index.hasPage("ART", 1));
  EXPECT_TRUE(index.hasDisplayFile("ART", 1));
  EXPECT_TRUE(index.otherSpellings("ART", 1).empty());
  EXPECT_TRUE(index.hasDisplayFile("ART", 2));
  EXPECT_EQ(index.otherSpellings("ART", 2),
            (std::vector<std::string>{"Art-P02.bbs", "art-p02.bbs"}));
  EXPECT_FALSE(index.hasPage("ART", 3)) << "a page name in lower case is none this program makes";
  EXPECT_FALSE(index.hasPage("ART", 4));
  EXPECT_EQ(index.highestPage("ART"), 5);
  EXPECT_EQ(index.highestPage("OTHER"), 0);
  index.remove("ART-P01.BBS");
  index.remove("art-p02.bbs");
  EXPECT_FALSE(index.hasDisplayFile("ART", 1));
  EXPECT_EQ(index.otherSpellings("ART", 2), std::vector<std::string>{"Art-P02.bbs"});
  index.remove("Art-P02.bbs");
  EXPECT_FALSE(index.hasDisplayFile("ART", 2));
  EXPECT_TRUE(index.hasPage("ART", 2));
  // What the run made and the stems it takes are its own, apart from what stands.
  index.markMade("ART", 2);
  EXPECT_TRUE(index.made("ART", 2));
  EXPECT_FALSE(index.made("ART", 1));
  EXPECT_FALSE(index.stemTaken("ART"));
  index.takeStem("ART");
  EXPECT_TRUE(index.stemTaken("ART"));
  EXPECT_TRUE(index.hasPage("ART", 5));
  // Many stems: each keeps its own pages as the index grows. (Built in
  // steps: g++ 12's release build misjudges "S" + ... as overlapping copies.)
  const auto stemOf = [](int number) {
    std::string stem = "S";
    stem += std::to_string(number);
    return stem;
  };
  for (int stem = 0; stem < 20000; ++stem) index.add(stemOf(stem) + "-P02.ANS");
  for (int stem = 0; stem < 20000; stem += 997) {
    EXPECT_TRUE(index.hasPage(stemOf(stem), 2));
    EXPECT_FALSE(index.hasPage(stemOf(stem), 1));
    EXPECT_EQ(index.highestPage(stemOf(stem)), 2);
  }
}

// Two paths to one folder are one folder, known by its identity, and its
// stems are unique in it whichever path a picture comes by.
TEST(TargetTree, KnowsAFolderByItsIdentityWhateverThePath) {
  ScratchDir scratch;
  const Sources sources;
  TargetTree tree("out", sources, false);
  ASSERT_FALSE(tree.failure());
  std::string failure;
  TargetFolder* sub = tree.folderAt("sub", failure);
  ASSERT_NE(sub, nullptr) << failure;
  EXPECT_EQ(tree.folderAt("sub/.", failure), sub);
  EXPECT_EQ(tree.folderAt("sub/deeper/..", failure), sub);
  std::vector<Picture> pictures(2);
  pictures[0].path = "art/Sub/x.ans";
  pictures[0].subdirectory = "sub";
  pictures[1].path = "art/sub/x.ans";
  pictures[1].subdirectory = "sub/.";
  namePictures(pictures, tree);
  EXPECT_EQ(pictures[0].stem, "X");
  EXPECT_EQ(pictures[1].stem, "X_ANS");
  EXPECT_EQ(pictures[1].stemTaken, "X");
  EXPECT_EQ(pictures[0].folder, pictures[1].folder);
}

TEST(TargetTree, RefusesATargetItCannotHaveAndALinkBelowIt) {
  ScratchDir scratch;
  scratch.write("file", "");
  fs::create_directories("out/real");
  fs::create_directory_symlink("real", "out/link");
  const Sources sources;
  EXPECT_EQ(TargetTree("file", sources, false).failure(), "file: Not a directory");
  EXPECT_EQ(TargetTree("missing/deeper", sources, false).failure(),
            "missing/deeper: No such file or directory");
  TargetTree tree("out", sources, false);
  std::string failure;
  EXPECT_EQ(tree.folderAt("link/sub", failure), nullptr);
  EXPECT_EQ(failure, "out/link: Is a symbolic link, which is not followed");
  EXPECT_FALSE(fs::exists("out/real/sub"));
  EXPECT_NE(tree.folderAt("made/below", failure), nullptr);
  EXPECT_TRUE(fs::is_directory("out/made/below"));
}

// A folder closed to make room for others is opened again from its parent
// only where it is still the folder first opened there.
TEST(TargetTree, OpensAClosedFolderAgainOnlyWhereItIsStillThatFolder) {
  const struct {
    const char* what;
    void (*meanwhile)();
    const char* failure;  // empty where the folder is had again
  } cases[] = {
      {"left as it was", [] {}, ""},
      {"swapped for a link",
       [] {
         fs::rename("out/g/a", "out/moved");
         fs::create_directory_symlink("../moved", "out/g/a");
       },
       "out/g/a: Is a symbolic link, which is not followed"},
      {"swapped for another folder",
       [] {
         fs::rename("out/g/a", "out/moved");
         fs::create_directory("out/g/a");
       },
       "out/g/a: Was replaced by another folder while the run went on"},
      {"removed", [] { fs::remove("out/g/a"); }, "out/g/a: No such file or directory"},
      {"the folder above it swapped for another",
       [] {
         fs::rename("out/g", "out/moved");
         fs::create_directories("out/g/a");
       },
       "out/g: Was replaced by another folder while the run went on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const Sources sources;
    TargetTree tree("out", sources, false, 1);
    std::string failure;
    TargetFolder* folder = tree.folderAt("g/a", failure);
    ASSERT_NE(folder, nullptr) << failure;
    ASSERT_TRUE(tree.use(*folder, failure)) << failure;
    ASSERT_NE(tree.folderAt("b", failure), nullptr) << failure;
    c.meanwhile();
    const TargetTree::Lease held = tree.lease(*folder, failure);
    ASSERT_EQ(static_cast<bool>(held), *c.failure == '\0') << failure;
    if (held) {
      folder->write("X-P01.ANS", "x", WriteRules{});
      EXPECT_EQ(scratch.read("out/g/a/X-P01.ANS"), "x");
    } else {
      EXPECT_EQ(failure, c.failure);
      EXPECT_FALSE(scratch.exists("out/moved/X-P01.ANS"));
    }
  }
}

// The folders below the target that are open: those of this process's
// descriptors that lead below `target`.
int foldersOpenBelow(const fs::path& target) {
  int open = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path to = fs::read_symlink(entry.path(), error);
    if (!error && to.parent_path().string().starts_with(target.string())) ++open;
  }
  return open;
}

// However many folders a run meets, few are open at once; one a lease holds
// is never closed, and what is written through it goes into it wherever it
// went.
TEST(TargetTree, HoldsFewFoldersOpenAndNeverOneInUse) {
  ScratchDir scratch;
  const Sources sources;
  TargetTree tree("out", sources, false, 3);
  std::string failure;
  TargetFolder* held = tree.folderAt("held", failure);
  ASSERT_TRUE(held != nullptr && tree.use(*held, failure)) << failure;
  const TargetTree::Lease lease = tree.lease(*held, failure);
  for (int folder = 0; folder < 20; ++folder) {
    TargetFolder* other = tree.folderAt("more/f" + std::to_string(folder), failure);
    ASSERT_TRUE(other != nullptr && tree.use(*other, failure)) << failure;
    EXPECT_LE(foldersOpenBelow(scratch.path() / "out"), 3);
  }
  fs::rename("out/held", "out/moved");
  fs::create_directory_symlink("../victim", "out/held");
  fs::create_directory("victim");
  held->write("X-P01.ANS", "x", WriteRules{});
  EXPECT_EQ(scratch.read("out/moved/X-P01.ANS"), "x");
  EXPECT_FALSE(scratch.exists("victim/X-P01.ANS"));
}

// The one writer: a new file, a file left as it is, one replaced whole, and
// what it refuses, each under the name it stands under.
TEST(TargetFolder, WritesNewFilesLeavesTheSameAndReplacesTheRest) {
  ScratchDir scratch;
  scratch.write("out/SAME-P01.ANS", "same");
  scratch.write("out/OLD-P01.ANS", std::string(5000, 'o'));
  scratch.write("out/low-p01.bbs", "old");
  scratch.write("out/PIC-P01.ANS", "the picture");
  fs::create_directories("out/DIR-P01.ANS");
  fs::create_symlink("SAME-P01.ANS", "out/LINK-P01.ANS");
  struct stat picture {};
  ASSERT_EQ(stat("out/PIC-P01.ANS", &picture), 0);
  const Sources sources{identityOf(picture)};
  TargetTree tree("out", sources, false);
  std::string failure;
  TargetFolder& folder = *tree.folderAt("", failure);
  ASSERT_TRUE(tree.use(folder, failure));
  const TargetTree::Lease held = tree.lease(folder, failure);
  const auto inode = [](const char* path) {
    struct stat status {};
    stat(path, &status);
    return status.st_ino;
  };
  const ino_t same = inode("out/SAME-P01.ANS");
  const struct {
    const char* name;
    const char* bytes;
    const char* written;  // the name written, or the reason of the refusal
    Written how;
  } cases[] = {
      {"NEW-P01.ANS", "new", "NEW-P01.ANS", Written::kNew},
      {"SAME-P01.ANS", "same", "SAME-P01.ANS", Written::kUnchanged},
      {"OLD-P01.ANS", "new", "OLD-P01.ANS", Written::kReplaced},
      {"LOW-P01.BBS", "new", "low-p01.bbs", Written::kReplaced},
      {"PIC-P01.ANS", "new", "Is a picture of this run, which is never written over"},
      {"DIR-P01.ANS", "new", "Is a directory"},
      {"LINK-P01.ANS", "new", "Is a symbolic link, which is not followed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const auto [as, how] = folder.write(c.name, c.bytes, WriteRules{});
      EXPECT_EQ(as, c.written);
      EXPECT_EQ(how, c.how);
      EXPECT_EQ(scratch.read("out/" + as), c.bytes);
    } catch (const FileFailure& refused) {
      EXPECT_EQ(refused.reason, c.written);
      EXPECT_EQ(refused.path, std::string("out/") + c.name);
    }
  }
  EXPECT_EQ(inode("out/SAME-P01.ANS"), same);
  EXPECT_EQ(scratch.read("out/PIC-P01.ANS"), "the picture");
  EXPECT_FALSE(scratch.exists("out/LOW-P01.BBS"));
}

}  // namespace
}  // namespace tavik
