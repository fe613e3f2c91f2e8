#pragma once

#include "desktop/shell/library/AMultiRootFileTreeItem.h"
#include "base/messages/AListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

// The tree of the stores' files along the panel's left edge: one top-level tree per store and
// kind, listed on a background "directory thread". A double-click on a file queues ChangeFile;
// files can be dragged onto the pads (samples) and the LCD.
class AMultiRootFileTreeView : public juce::TreeView, public AListener
{
public:
    AMultiRootFileTreeView();
    ~AMultiRootFileTreeView() override;

    // Adds the tree of that name listing the directory (files matching the semicolon-separated
    // wildcards, folders always), or re-targets the existing tree of that name.
    void SetDirectory(const juce::String& name, const juce::File& directory, const juce::String& wildcards,
                      const juce::String& iconResourceName);
    void RemoveTree(const juce::String& name);
    void RemoveAllTrees();
    int TreeCount() const { return static_cast<int>(fTrees.size()); }

    // The row standing for the path or its folder; null when none.
    AMultiRootFileTreeItem* FindItemForPath(const std::string& absolutePath);
    // The file of the index-th selected row; a non-existent file when there is none.
    juce::File getSelectedFile(int index = 0) const;

    void setDragAndDropDescription(const juce::String& description) { fContext.fDragDescription = description; }
    const juce::String& getDragAndDropDescription() const { return fContext.fDragDescription; }
    const juce::String& getIconResourceName() const { return fIconResourceName; }
    // The icon of file rows (the mode's icon from the image manager); invalid when none.
    juce::Image RowIcon();

    juce::TimeSliceThread& DirectoryThread() { return fDirectoryThread; }

    // kMsgFileListChanged: refreshes the folder of the path (on the GUI thread).
    void ListenerMessage(const MessageInfo& info) override;
    // Rescans the folder of the path, or every open tree when no row covers it.
    void RefreshPath(const std::string& absolutePath);

private:
    struct Tree
    {
        // Declared first so that it goes last: the list stops the directory thread's scan
        // with it when it goes.
        AMultiRootFileTreeItem::FilterPtr fFilter;
        std::unique_ptr<juce::DirectoryContentsList> fList;
        AMultiRootFileTreeItem* fItem = nullptr; // owned by the root item
    };

    static AMultiRootFileTreeItem::FilterPtr MakeFilter(const juce::String& wildcards, const juce::File& directory);

    juce::TimeSliceThread fDirectoryThread;
    AMultiRootFileTreeItem::Context fContext;
    std::unique_ptr<AMultiRootFileTreeItem> fRoot;
    std::map<juce::String, Tree> fTrees;
    juce::String fIconResourceName;
    juce::String fIconName;
    juce::Image fIcon;
};
