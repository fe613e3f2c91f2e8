#pragma once

#include "base/messages/AListener.h"
#include "base/files/AHardwareFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// The panel skins: every PNG or JPEG picture (extension png or jpg, any case) in a "/skins"
// folder of any store. Builds the list once per run, keeps the current choice and its decoded
// picture, stores the choice in the system settings and follows broadcast 2505. The view
// keeps this component hidden and paints the picture itself.
class ATandorBackground : public juce::Component, public AListener
{
public:
    struct PlazmInfo
    {
        std::string name;
        AHardwareFile file;
    };
    using PlazmList = std::vector<PlazmInfo>;

    // True for a skin of that pack (store name) and mode (skin name), compared exactly.
    class AFindPlazmMode
    {
    public:
        AFindPlazmMode(const std::string& pack, const std::string& mode) : fPack(pack), fMode(mode) {}
        bool operator()(const PlazmInfo& info) const;

    private:
        std::string fPack;
        std::string fMode;
    };

    ATandorBackground();
    ~ATandorBackground() override;

    // Scans the stores' "/skins" folders and rebuilds the list (applies the first skin).
    void InitializePlazmInfo();
    // "black.png" gives "Black": the base name, lower-cased, its first letter upper-cased.
    static std::string ConstructPlazmName(const AHardwareFile& file);
    // Loads the current skin's picture; an undecodable file leaves no picture.
    void UpdateImage();
    void AssignPlazmMode(PlazmList::const_iterator position);
    // Applies the named skin when it exists; nothing otherwise.
    void SetPlazmMode(const std::string& packName, const std::string& modeName);
    // The next skin, wrapping at the end.
    void NextPlazmMode();
    // The current skin's pack and mode names; empty when there is none.
    void CurrentPlazmMode(std::string& pack, std::string& mode) const;

    static PlazmList::const_iterator PlazmInfoBegin();
    static PlazmList::const_iterator PlazmInfoEnd();
    // Forgets the scan, so the next use scans again (for tests).
    static void ResetPlazmInfo();

    // The current picture; null when none is loaded.
    const juce::Image* getImage() const { return fImage.isValid() ? &fImage : nullptr; }

    void ListenerMessage(const MessageInfo& info) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    static PlazmList sPlazmInfo;
    static bool sPlazmInfoInitialized;

    juce::Image fImage;
    size_t fCurrentPlazm = 0; // index into sPlazmInfo; its size when there is none
};
