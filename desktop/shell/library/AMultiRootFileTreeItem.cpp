/*
 * Rows of the store file tree, each showing one file or folder and building its child rows from a
 * background directory listing. A top-level row is handed its tree's listing. Any other folder row
 * makes its own listing the first time it opens, on the shared directory thread and with the
 * shared filter. Each listing's change message rebuilds the open row's children and keeps open
 * sub-folders open by full path. Refresh walks down the open folders to rescan them,
 * FindItemForFile searches depth first, and a double-click on a file row queues ChangeFile on the
 * firmware.
 */
#include "desktop/shell/library/AMultiRootFileTreeItem.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "base/files/AFileMessage.h"
#include "firmware/core/firmware/AFirmware.h"

AMultiRootFileTreeItem::AMultiRootFileTreeItem(const Context& context, const juce::File& file, bool isDirectory,
                                               FilterPtr filter, juce::int64 fileSize, juce::Time modified)
    : fContext(context), fFile(file), fIsDirectory(isDirectory), fFilter(std::move(filter))
{
    setDrawsInLeftMargin(false);
    // A negative size means none was given (the default is -1), so such rows and folder rows keep
    // empty size and date texts; the date text is day, short month, two-digit year, hours and
    // minutes.
    if (fileSize >= 0 && !isDirectory)
    {
        fFileSize = juce::File::descriptionOfSizeInBytes(fileSize);
        fModificationTime = modified.formatted("%d %b '%y %H:%M");
    }
}

AMultiRootFileTreeItem::~AMultiRootFileTreeItem()
{
    // The list may be the tree's and live on after this row, so the row stops listening before it
    // goes; otherwise a later change would call into a deleted row.
    if (fSubContentsList != nullptr)
        fSubContentsList->removeChangeListener(this);
    clearSubItems();
}

void AMultiRootFileTreeItem::setSubContentsList(juce::DirectoryContentsList* list)
{
    // Only one listing at a time may call this row back, so the old one is detached before the new
    // one is attached.
    if (fSubContentsList != nullptr)
        fSubContentsList->removeChangeListener(this);
    fSubContentsList = list;
    if (list != nullptr)
        list->addChangeListener(this);
}

juce::String AMultiRootFileTreeItem::DisplayName() const
{
    if (fCustomName.isNotEmpty())
        return fCustomName;
    // Files lose their extension in the tree, and folders keep their whole name.
    return fIsDirectory ? fFile.getFileName() : fFile.getFileNameWithoutExtension();
}

void AMultiRootFileTreeItem::itemOpennessChanged(bool isNowOpen)
{
    // Closing keeps the listing and the rows, and the invisible root never lists anything itself.
    if (!isNowOpen || fIsRoot)
        return;
    // The row asks the file system again, so an entry that is no longer a folder drops its rows
    // instead of listing.
    fIsDirectory = fFile.isDirectory();
    if (!fIsDirectory)
    {
        clearSubItems();
        return;
    }
    if (fSubContentsList == nullptr)
    {
        // The listing is read on the shared directory thread, and setDirectory with both flags
        // true lists folders as well as files; results arrive later as change messages, which
        // reach changeListenerCallback.
        fOwnedContentsList = std::make_unique<juce::DirectoryContentsList>(fFilter.get(), fContext.fDirectoryThread);
        setSubContentsList(fOwnedContentsList.get());
        fOwnedContentsList->setDirectory(fFile, true, true);
    }
    // Rebuilding now shows whatever the listing already holds, for example a listing kept from an
    // earlier opening.
    RebuildSubitems();
}

void AMultiRootFileTreeItem::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // A closed row ignores changes; it catches up through itemOpennessChanged when it is opened.
    if (isOpen())
        RebuildSubitems();
}

void AMultiRootFileTreeItem::RebuildSubitems()
{
    if (fIsRoot || fSubContentsList == nullptr || !fIsDirectory || !isOpen())
        return;
    // A folder still being read shows what has been read so far; each further batch the
    // listing reads brings another change message and another rebuild.
    std::map<juce::String, bool> openness;
    // clearSubItems deletes the old rows, so the openness of each child folder is saved by full
    // path first; if /s/a was open, the new /s/a row is opened again and builds its own listing.
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(getSubItem(i)))
            if (item->IsDirectory())
                openness[item->getFile().getFullPathName()] = item->isOpen();
    clearSubItems();
    for (int i = 0; i < fSubContentsList->getNumFiles(); ++i)
    {
        juce::DirectoryContentsList::FileInfo info;
        // An index whose info cannot be read is skipped, and the rows after it are still added.
        if (!fSubContentsList->getFileInfo(i, info))
            continue;
        const juce::File file = fSubContentsList->getFile(i);
        // Each child shares this row's context and filter; addSubItem makes the tree own the new
        // row.
        auto* item = new AMultiRootFileTreeItem(fContext, file, info.isDirectory, fFilter, info.fileSize,
                                                info.modificationTime);
        addSubItem(item);
        const auto open = openness.find(file.getFullPathName());
        if (open != openness.end() && open->second)
            item->setOpen(true);
    }
    if (juce::TreeView* view = getOwnerView())
        view->repaint();
}

void AMultiRootFileTreeItem::Refresh()
{
    // Only the listings are rescanned here; the rows change later, when each listing sends its
    // change message.
    if (!fIsDirectory || !isOpen())
        return;
    if (fSubContentsList != nullptr)
        fSubContentsList->refresh();
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(getSubItem(i)))
            item->Refresh();
}

AMultiRootFileTreeItem* AMultiRootFileTreeItem::FindItemForFile(const juce::File& file)
{
    if (fIsDirectory)
    {
        // A folder row claims itself and any path directly inside it, even one with no row yet. A
        // folder /s/x under the top row /s therefore returns the /s row, because its parent
        // matches first; deeper paths go on to the children.
        if ((file.isDirectory() && file == fFile) || file.getParentDirectory() == fFile)
            return this;
        return FindSubitemForFile(file);
    }
    // A file row stands for itself or for its own folder, so a path naming the folder can stop at
    // a file row inside it.
    if ((file.isDirectory() && file == fFile.getParentDirectory()) || file == fFile)
        return this;
    return nullptr;
}

AMultiRootFileTreeItem* AMultiRootFileTreeItem::FindSubitemForFile(const juce::File& file)
{
    // Only folder rows have children to search.
    if (!mightContainSubItems())
        return nullptr;
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<AMultiRootFileTreeItem*>(getSubItem(i)))
            if (auto* found = item->FindItemForFile(file))
                return found;
    return nullptr;
}

void AMultiRootFileTreeItem::paintItem(juce::Graphics& g, int width, int height)
{
    if (isSelected())
    {
        g.setColour(juce::Colours::grey);
        g.fillRect(0, 0, width, height);
    }
    int x = 2;
    // Only file rows ask the context for an icon, and they ask at each paint; folder rows draw
    // without it.
    const juce::Image icon = fIsDirectory || !fContext.fRowIcon ? juce::Image() : fContext.fRowIcon();
    if (icon.isValid())
    {
        g.drawImageWithin(icon, x, 1, height - 2, height - 2, juce::RectanglePlacement::centred, false);
        x += height + 2;
    }
    else if (fIsDirectory && !IsTopLevel())
    {
        // Nested folders get a small folder shape, and top-level rows show only their name.
        g.setColour(juce::Colour(0xffffbe5a));
        g.fillRoundedRectangle(static_cast<float>(x), height * 0.3f, height - 4.0f, height * 0.5f, 1.5f);
        x += height + 2;
    }
    g.setColour(juce::Colours::white);
    // The text is 0.7 of the row height, about 12.6 points at 18, and bold when a custom name is
    // set.
    g.setFont(juce::Font(static_cast<float>(height) * 0.7f, fCustomName.isNotEmpty() ? juce::Font::bold : juce::Font::plain));
    // The name fills what is left after the icon, less a 4-pixel margin; with an icon at height
    // 18, x is 2 + 18 + 2 = 22.
    g.drawFittedText(DisplayName(), x, 0, width - x - 4, height, juce::Justification::centredLeft, 1);
}

bool AMultiRootFileTreeItem::IsTopLevel() const
{
    const juce::TreeView* view = getOwnerView();
    // The invisible root is the view's root item, so its direct children are the top-level rows.
    return view != nullptr && getParentItem() == view->getRootItem();
}

void AMultiRootFileTreeItem::itemClicked(const juce::MouseEvent&)
{
    // A click selects this row alone, clearing any other selection first.
    setSelected(true, true);
}

void AMultiRootFileTreeItem::itemDoubleClicked(const juce::MouseEvent& event)
{
    // The base handling runs first, and only file rows go on to the firmware.
    juce::TreeViewItem::itemDoubleClicked(event);
    if (fIsDirectory)
        return;
    const AHardwareFile file = AFirmwareLink::ConvertPathToAHardwareFile(fFile.getFullPathName().toStdString());
    // An empty relative path stops here and queues nothing.
    if (file.GetRelativePath().empty())
        return;
    AFirmware::getInstance()->AddEvent(AFirmwareEvent(ChangeFile, new AFileMessage(file), 0, nullptr, kNoModifiers));
}

juce::var AMultiRootFileTreeItem::getDragSourceDescription()
{
    // Every row carries the same drag description, the one held in the shared context.
    return fContext.fDragDescription;
}
