#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

// One row of the file tree: a store's top-level entry, a folder or a file. Folder listings are
// read on the tree's directory thread; rows are rebuilt on the GUI thread when a listing reports
// a change, so no thread ever waits for a listing.
class AMultiRootFileTreeItem : public juce::TreeViewItem, public juce::ChangeListener
{
public:
    // The filter a listing uses; rows opened below share it, so a filter is never deleted while
    // a listing still uses it.
    using FilterPtr = std::shared_ptr<const juce::FileFilter>;

    // What the rows of one tree share; owned by the tree, which outlives its rows.
    struct Context
    {
        explicit Context(juce::TimeSliceThread& directoryThread) : fDirectoryThread(directoryThread) {}
        // The thread folder listings are read on.
        juce::TimeSliceThread& fDirectoryThread;
        // The icon drawn before a file's name, asked at each paint; invalid when none.
        std::function<juce::Image()> fRowIcon;
        // What a row dragged from the tree carries.
        juce::String fDragDescription;
    };

    AMultiRootFileTreeItem(const Context& context, const juce::File& file, bool isDirectory, FilterPtr filter,
                           juce::int64 fileSize = -1, juce::Time modified = {});
    ~AMultiRootFileTreeItem() override;

    // Makes this the invisible root that holds the top-level trees: it lists nothing itself.
    void MakeRoot() { fIsRoot = true; }

    // Gives the row a listing it does not own (a top-level tree's), or null.
    void setSubContentsList(juce::DirectoryContentsList* list);
    // Replaces the filter rows below this one use from now on.
    void SetFilter(FilterPtr filter) { fFilter = std::move(filter); }
    void setCustomName(const juce::String& name) { fCustomName = name; }
    const juce::String& getCustomName() const { return fCustomName; }
    const juce::File& getFile() const { return fFile; }
    bool IsDirectory() const { return fIsDirectory; }
    // The name shown: the custom name, or the file name without its extension.
    juce::String DisplayName() const;

    bool mightContainSubItems() override { return fIsDirectory; }
    juce::String getUniqueName() const override { return fFile.getFullPathName(); }
    int getItemHeight() const override { return 18; }
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent& event) override;
    void itemDoubleClicked(const juce::MouseEvent& event) override;
    void itemSelectionChanged(bool) override {}
    juce::var getDragSourceDescription() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Rebuilds the rows below from the listing (open folders with a complete listing only);
    // sub-folders that were open stay open.
    void RebuildSubitems();
    // Rescans an open folder's listing and its open sub-folders (GUI thread).
    void Refresh();
    // The row for a file or its folder below this one; null when none.
    AMultiRootFileTreeItem* FindItemForFile(const juce::File& file);
    AMultiRootFileTreeItem* FindSubitemForFile(const juce::File& file);

private:
    // A store's top-level row (a child of the invisible root).
    bool IsTopLevel() const;

    const Context& fContext;
    juce::File fFile;
    bool fIsDirectory;
    bool fIsRoot = false;
    FilterPtr fFilter;
    juce::DirectoryContentsList* fSubContentsList = nullptr;
    std::unique_ptr<juce::DirectoryContentsList> fOwnedContentsList;
    juce::String fFileSize;
    juce::String fModificationTime;
    juce::String fCustomName;
};
