/*
 * Checks the rows of a file tree that can hold several roots. It tests how each row paints its
 * icon or folder mark, that the icon comes from a callback in the shared context at every paint,
 * and that drag descriptions are read from that context. It also checks that opening a folder
 * lists it on the context's background thread. The fixture builds a hidden root with a named top
 * row for a temporary store holding one folder and one .wav file, and judges a painted row by the
 * colour of a single pixel.
 */
#include "desktop/shell/library/AMultiRootFileTreeItem.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
    const juce::Colour kIconColour(0xffff0000);
    const juce::Colour kFolderColour(0xffffbe5a);

    // What a tree gives its rows, with an icon the test sets and counts.
    struct StubTree
    {
        // fThread is declared before fContext, so it already exists when the context is given it;
        // the icon callback counts its calls so a test can tell the icon was asked for at paint
        // time.
        StubTree() : fThread("stub directory thread"), fContext(fThread)
        {
            fThread.startThread(juce::Thread::Priority::low);
            fContext.fRowIcon = [this] {
                ++fIconAsked;
                return fIcon;
            };
        }
        // Waits up to two seconds for the listing thread to stop before the members go.
        ~StubTree() { fThread.stopThread(2000); }

        juce::TimeSliceThread fThread;
        AMultiRootFileTreeItem::Context fContext;
        juce::Image fIcon;
        int fIconAsked = 0;
    };

    juce::Image SolidImage(juce::Colour colour)
    {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        image.clear(image.getBounds(), colour);
        return image;
    }

    class MultiRootFileTreeItemTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The time and a random number keep runs that share the temporary folder from using
            // the same directory.
            fDir = std::filesystem::temp_directory_path() /
                   ("tree-item-" + std::to_string(juce::Time::currentTimeMillis()) + "-" +
                    std::to_string(juce::Random::getSystemRandom().nextInt(1 << 30)));
            std::filesystem::create_directories(fDir / "store/folder");
            std::ofstream(fDir / "store/kick.wav") << "x";
            std::ofstream(fDir / "store/folder/hat.wav") << "x";

            // The hidden root stands for / with no filter, while the rows below it use the
            // fixture's .wav filter.
            fRoot = std::make_unique<AMultiRootFileTreeItem>(fTree.fContext, juce::File("/"), true, nullptr);
            fRoot->MakeRoot();
            fView.setRootItem(fRoot.get());
            fView.setRootItemVisible(false);
            fRoot->setOpen(true);
            // The tree owns each added row through its parent, so the fixture never deletes these
            // raw pointers.
            fTop = new AMultiRootFileTreeItem(fTree.fContext, Path("store"), true, fFilter);
            fTop->setCustomName("Store");
            fRoot->addSubItem(fTop);
            fFolder = new AMultiRootFileTreeItem(fTree.fContext, Path("store/folder"), true, fFilter);
            fFile = new AMultiRootFileTreeItem(fTree.fContext, Path("store/kick.wav"), false, fFilter, 1);
            fTop->addSubItem(fFolder);
            fTop->addSubItem(fFile);
        }

        void TearDown() override
        {
            // The view is detached before the root is destroyed so it holds no pointer to freed
            // rows; the folder is then removed, with errors ignored.
            fView.setRootItem(nullptr);
            fRoot.reset();
            std::error_code ignored;
            std::filesystem::remove_all(fDir, ignored);
        }

        juce::File Path(const std::string& relative) const { return juce::File((fDir / relative).string()); }

        // The colour where a row draws its icon or folder mark.
        static juce::Colour MarkColour(AMultiRootFileTreeItem& item)
        {
            // Paints the row into a 200 by 18 image and samples pixel (9, 9), which the tests take
            // to lie inside the icon or folder mark.
            juce::Image image(juce::Image::ARGB, 200, 18, true);
            {
                juce::Graphics g(image);
                item.paintItem(g, image.getWidth(), image.getHeight());
            }
            return image.getPixelAt(9, 9);
        }

        // Declared first so the toolkit is set up before the tree, the view and the rows, and torn
        // down after them.
        juce::ScopedJuceInitialiser_GUI fJuce;
        std::filesystem::path fDir;
        StubTree fTree;
        AMultiRootFileTreeItem::FilterPtr fFilter =
            std::make_shared<juce::WildcardFileFilter>("*.wav", "*", "samples");
        juce::TreeView fView;
        std::unique_ptr<AMultiRootFileTreeItem> fRoot;
        AMultiRootFileTreeItem* fTop = nullptr;
        AMultiRootFileTreeItem* fFolder = nullptr;
        AMultiRootFileTreeItem* fFile = nullptr;
    };
}

TEST_F(MultiRootFileTreeItemTest, RowsDrawTheTreesIconOrAFolderMark)
{
    struct Case
    {
        const char* row;
        bool ownerHasIcon;
        juce::Colour expected; // transparent: neither icon nor folder mark
    };
    // A file row shows the tree's icon only when there is one, a folder shows its mark, and the
    // named top row shows neither.
    const Case cases[] = {
        {"file", true, kIconColour},
        {"file", false, juce::Colour()},
        {"folder", true, kFolderColour},
        {"top", true, juce::Colour()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.row) + (c.ownerHasIcon ? " with icon" : " without icon"));
        fTree.fIcon = c.ownerHasIcon ? SolidImage(kIconColour) : juce::Image();
        AMultiRootFileTreeItem& item = std::string(c.row) == "file" ? *fFile
                                       : std::string(c.row) == "folder" ? *fFolder
                                                                        : *fTop;
        const juce::Colour mark = MarkColour(item);
        // A transparent expectation only rules out the two known colours, since this test does not
        // fix the background of a row with no mark.
        if (c.expected.isTransparent())
        {
            EXPECT_NE(kIconColour, mark);
            EXPECT_NE(kFolderColour, mark);
        }
        else
            EXPECT_EQ(c.expected, mark);
    }
}

TEST_F(MultiRootFileTreeItemTest, TheIconIsAskedForAtEachPaintSoAChangedIconShows)
{
    fTree.fIcon = SolidImage(kIconColour);
    EXPECT_EQ(kIconColour, MarkColour(*fFile));
    const juce::Colour green(0xff00ff00);
    fTree.fIcon = SolidImage(green);
    EXPECT_EQ(green, MarkColour(*fFile));
    // Two paints make two requests, so the icon is not cached between paints.
    EXPECT_EQ(2, fTree.fIconAsked);
}

TEST_F(MultiRootFileTreeItemTest, DraggedRowsCarryTheTreesDescription)
{
    fTree.fContext.fDragDescription = "tree rows";
    EXPECT_EQ(juce::var("tree rows"), fFile->getDragSourceDescription());
    fTree.fContext.fDragDescription = "other";
    EXPECT_EQ(juce::var("other"), fFolder->getDragSourceDescription());
}

TEST_F(MultiRootFileTreeItemTest, AnOpenedFolderIsListedOnTheTreesThread)
{
    fFolder->setOpen(true);
    // Listing happens on the tree's thread, so the test pumps the message loop in 10 ms slices for
    // up to two seconds until the child appears.
    for (int i = 0; i < 200 && fFolder->getNumSubItems() < 1; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_EQ(1, fFolder->getNumSubItems());
    auto* hat = dynamic_cast<AMultiRootFileTreeItem*>(fFolder->getSubItem(0));
    ASSERT_NE(nullptr, hat);
    // The display name drops the extension, so hat.wav is shown as hat.
    EXPECT_EQ(juce::String("hat"), hat->DisplayName());
    EXPECT_FALSE(hat->IsDirectory());
    // Rows built from the listing draw with the same tree context.
    fTree.fIcon = SolidImage(kIconColour);
    EXPECT_EQ(kIconColour, MarkColour(*hat));
}
