/*
 * The view owns the directory thread, the context shared by every row, the invisible root row and
 * a map from tree name to its filter, listing and top-level row. SetDirectory adds a named tree or
 * re-targets one, and RemoveTree and RemoveAllTrees take trees away. File-list broadcasts may come
 * from any thread; they are passed to the GUI thread, where RefreshPath rescans the row that
 * covers the path. Teardown order matters: rows go before the listings they listen to, and the
 * thread stops last.
 */
#include "desktop/shell/library/AMultiRootFileTreeView.h"

#include "base/messages/ABroadcaster.h"
#include "desktop/shell/library/AStoreFileFilter.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AStringMessage.h"
#include "firmware/lcd/display/AImageManager.h"

AMultiRootFileTreeView::AMultiRootFileTreeView()
    : juce::TreeView(juce::String()), fDirectoryThread("directory thread"), fContext(fDirectoryThread)
{
    // Rows ask the view for the icon through the context, so the icon is always the current one.
    fContext.fRowIcon = [this] { return RowIcon(); };
    // The thread has to be running before any listing starts its scan on it.
    fDirectoryThread.startThread(juce::Thread::Priority::low);
    // The root needs a file but never lists it: MakeRoot stops that, and it has no filter.
    fRoot = std::make_unique<AMultiRootFileTreeItem>(fContext, juce::File("/"), true, nullptr);
    fRoot->MakeRoot();
    setRootItemVisible(false);
    setRootItem(fRoot.get());
    // The hidden root is opened so its top-level rows show, while any row added later starts
    // closed.
    fRoot->setOpen(true);
    setDefaultOpenness(false);
    setIndentSize(12);
    getLookAndFeel().setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xff969b9f));
    // The scroll bar is three quarters of the default width.
    getViewport()->setScrollBarThickness(static_cast<int>(getLookAndFeel().getDefaultScrollbarWidth() * 0.75));
    ABroadcaster::AddListenerForMessage(kMsgFileListChanged, this);
}

AMultiRootFileTreeView::~AMultiRootFileTreeView()
{
    // Listening stops first, and callbacks already queued are guarded by the SafePointer in
    // ListenerMessage.
    ABroadcaster::RemoveListener(this);
    setRootItem(nullptr);
    // The rows go before the trees because a row's destructor unregisters from the tree's list,
    // which must still exist then.
    fRoot.reset();
    fTrees.clear();
    // The thread is stopped last, with a wait of up to 2000 ms.
    fDirectoryThread.stopThread(2000);
}

AMultiRootFileTreeItem::FilterPtr AMultiRootFileTreeView::MakeFilter(const juce::String& wildcards,
                                                                     const juce::File& directory)
{
    return std::make_shared<AStoreFileFilter>(wildcards, directory);
}

void AMultiRootFileTreeView::SetDirectory(const juce::String& name, const juce::File& directory,
                                          const juce::String& wildcards, const juce::String& iconResourceName)
{
    const AMultiRootFileTreeItem::FilterPtr filter = MakeFilter(wildcards, directory);
    auto found = fTrees.find(name);
    if (found != fTrees.end())
    {
        // The old filter stays alive as long as a row below still lists with it; the tree's
        // own list stops its scan before it lets go of the old one.
        Tree& tree = found->second;
        tree.fList->clear();
        tree.fFilter = filter;
        tree.fList->setFileFilter(filter.get());
        tree.fItem->SetFilter(filter);
        // Rows below the tree are deleted, and the new listing's change messages build them again
        // with the new filter.
        tree.fItem->clearSubItems();
        tree.fList->setDirectory(directory, true, true);
        tree.fList->refresh();
    }
    else
    {
        Tree tree;
        tree.fFilter = filter;
        tree.fList = std::make_unique<juce::DirectoryContentsList>(filter.get(), fDirectoryThread);
        tree.fList->setDirectory(directory, true, true);
        // The root will own the row once it is added, and the tree keeps only a pointer to it.
        tree.fItem = new AMultiRootFileTreeItem(fContext, directory, true, filter);
        tree.fItem->setSubContentsList(tree.fList.get());
        // The custom name is shown in bold, and it also sets this row apart as the tree's top row.
        tree.fItem->setCustomName(name);
        fRoot->addSubItem(tree.fItem);
        fTrees.emplace(name, std::move(tree));
    }
    // A single icon serves the whole view, so the last SetDirectory call chooses the icon of every
    // tree's file rows.
    fIconResourceName = iconResourceName;
}

void AMultiRootFileTreeView::RemoveTree(const juce::String& name)
{
    auto found = fTrees.find(name);
    if (found == fTrees.end())
        return;
    for (int i = 0; i < fRoot->getNumSubItems(); ++i)
        if (fRoot->getSubItem(i) == found->second.fItem)
        {
            // Deleting the row before erasing the tree lets it unregister from the list while the
            // list still exists.
            fRoot->removeSubItem(i, true);
            break;
        }
    fTrees.erase(found);
}

void AMultiRootFileTreeView::RemoveAllTrees()
{
    // Rows go before the trees here too, for the same reason as in RemoveTree.
    fRoot->clearSubItems();
    fTrees.clear();
}

AMultiRootFileTreeItem* AMultiRootFileTreeView::FindItemForPath(const std::string& absolutePath)
{
    const juce::File file(juce::String::fromUTF8(absolutePath.c_str()));
    // The top-level trees are searched in the root's order, and the first one that claims the path
    // wins.
    for (int i = 0; i < fRoot->getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(fRoot->getSubItem(i)))
            if (auto* found = item->FindItemForFile(file))
                return found;
    return nullptr;
}

juce::File AMultiRootFileTreeView::getSelectedFile(int index) const
{
    if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(getSelectedItem(index)))
        return item->getFile();
    // With no matching selected row, an empty juce::File comes back.
    return juce::File();
}

juce::Image AMultiRootFileTreeView::RowIcon()
{
    // The icon is looked up only when the resource name changes. A failed lookup leaves it invalid
    // but still records the name, so it is not tried again until the name changes; a found image
    // is copied and then released to the manager.
    if (fIconName != fIconResourceName)
    {
        fIconName = fIconResourceName;
        fIcon = juce::Image();
        if (AImageManager* images = AFirmware::ImageManagerSingleton())
            if (juce::Image* image = images->GetImageWithName(fIconName.toStdString()))
            {
                fIcon = *image;
                AImageManager::ReleaseImage(image);
            }
    }
    return fIcon;
}

void AMultiRootFileTreeView::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgFileListChanged)
        return;
    AStringMessage message;
    // A kMsgFileListChanged message has to carry an AStringMessage; anything else throws.
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    // Any thread may announce a change; the rows are touched on the GUI thread only, and
    // nobody waits for the rescan.
    juce::Component::SafePointer<AMultiRootFileTreeView> self(this);
    const std::string path = message.StringMessage();
    juce::MessageManager::callAsync([self, path] {
        if (self != nullptr)
            self->RefreshPath(path);
    });
}

void AMultiRootFileTreeView::RefreshPath(const std::string& absolutePath)
{
    if (AMultiRootFileTreeItem* item = FindItemForPath(absolutePath))
    {
        // The row found rescans its own listing and those of its open sub-folders.
        item->Refresh();
        return;
    }
    // With no row covering the path, every top-level tree is asked to refresh, and closed ones do
    // nothing.
    for (int i = 0; i < fRoot->getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(fRoot->getSubItem(i)))
            item->Refresh();
}
