#include "prepare/target_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
  // Many stems: each keeps its own pages as the index grows.
  for (int stem = 0; stem < 20000; ++stem) index.add("S" + std::to_string(stem) + "-P02.ANS");
  for (int stem = 0; stem < 20000; stem += 997) {
    EXPECT_TRUE(index.hasPage("S" + std::to_string(stem), 2));
    EXPECT_FALSE(index.hasPage("S" + std::to_string(stem), 1));
    EXPECT_EQ(index.highestPage("S" + std::to_string(stem)), 2);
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

}  // namespace
}  // namespace tavik
