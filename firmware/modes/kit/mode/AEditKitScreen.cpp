/*
 * Lays out the kit edit screen once, in the constructor. Fixed text rows sit under the header, and
 * a layer frame sits at the left of the lower panel. To its right, four sets of widgets share
 * fContainer's area and are collected into fGroups[0] to fGroups[3]. SetScreenType makes one group
 * visible, and Display draws only that group, so cells that overlap never show together. The
 * setters push text into the fields and values into the gauges, the envelope, the velocity panels
 * and the waveform. The Select methods and SelectFButton clear the other fields and the soft key
 * whenever one of them is chosen.
 */
#include "firmware/modes/kit/mode/AEditKitScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/modes/kit/mode/KitScreenLayout.h"

using KitScreenLayout::Style;

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    constexpr int kUpperRow = 28;                     // pad and sample row
    constexpr int kLowerRow = 24;                     // bank and group row
    // Every cell, label and gauge of the lower panel is placed from this line, just under the
    // header and both text rows.
    constexpr int kPanelTop = kHeader + kUpperRow + kLowerRow; // 81
    constexpr int kPanelHeight = 100;
    constexpr int kLayerFrameWidth = 50;
    constexpr int kCellLabelHeight = 20;

    // A cell of the lower panel and its label row.
    ARect Cell(int left, int width)
    {
        // A cell always spans the full panel height, so cells differ only in their left edge and
        // width.
        return ARect(left, kPanelTop, width, kPanelHeight);
    }

    ARect LabelOf(const ARect& cell)
    {
        // The label takes the top 20 pixels of its cell, so anything placed under it starts at
        // least kCellLabelHeight lower.
        return ARect(cell.Left(), cell.Top(), cell.Width(), kCellLabelHeight);
    }

    // A vertical gauge centred in the upper part of its cell.
    ARect VerticalGaugeIn(const ARect& cell)
    {
        // The gauge is half the cell's width, inset by a quarter on the left, 60 tall and 5 pixels
        // under the label. A 60-wide cell at 51 gives a 30-wide gauge at x 66.
        return ARect(cell.Left() + cell.Width() / 4, cell.Top() + kCellLabelHeight + 5, cell.Width() / 2, 60);
    }

    // The cells of the levels panel.
    constexpr int kFirstCell = kLayerFrameWidth + 1;       // 51
    // Each left edge is the previous left edge plus that cell's width plus a one-pixel gap. Pan
    // follows the 60-wide volume cell, and pitch follows the 80-wide pan cell.
    constexpr int kPanCellLeft = kFirstCell + 60 + 1;      // 112
    constexpr int kPitchCellLeft = kPanCellLeft + 80 + 1;  // 193
    constexpr int kCutoffCellLeft = kPitchCellLeft + 60 + 1; // 254
    constexpr int kResCellLeft = kCutoffCellLeft + 60 + 1; // 315
    // The send cells reuse the first columns. They belong to group 1 and the level cells to group
    // 0, and Display draws only one group at a time.
    constexpr int kReverbCellLeft = kFirstCell + 60 + 1;   // 112
    constexpr int kEnvelopeCellLeft = kReverbCellLeft + 60 + 1; // 173

    void StyleCell(AScreenRect& cell)
    {
        cell.SetEraseColor(kDisplayColorSteelBlue);
        cell.SetHas3dLook(true);
    }

    void StyleFiller(AScreenRect& filler)
    {
        filler.SetErase(true);
        filler.SetEraseColor(kDisplayColorSteelBlue);
        filler.SetHas3dLook(true);
    }

    void StyleCellLabel(AScreenText& label, int size = 16, DisplayJustify justification = kJustifyHorizontallyCentred)
    {
        label.SetEraseColor(kDisplayColorSteelBlue);
        label.SetTextColor(kDisplayColorSilver);
        label.SetTextSizeInPixels(size);
        label.SetJustification(justification);
    }

    void StyleLevelGauge(AScreenGauge& gauge, bool fromCentre)
    {
        gauge.SetOrientation(AScreenGauge::kVertical);
        gauge.DoDrawThumb(true);
        // In this file only the pitch gauge is passed true, which matches SetPitch mapping 0
        // semitones to the middle value 0.5.
        if (fromCentre)
            gauge.FillFromCenter(true);
    }

    void SetGaugeIdentifier(AScreenGauge& gauge, const std::string& name, int32_t identifier)
    {
        gauge.SetControlIdentifierString(name);
        gauge.SetIdentifier(identifier);
    }
}

// Members are built in header order, so each container passed by address (fLowerPanel,
// fLayerFrame, fContainer, each cell) must be declared before the widgets that name it. The sample
// and group fields start at 141, and their widths subtract 60 + 40 + 40 + 1 and 60 + 30 + 50 + 1,
// both 141, so they reach the right edge. The velocity gauge spans panel y 20 to 90: the end label
// sits at its top and the start label in its last 10 pixels. The envelope is inset 2 pixels and is
// 100 - 20 - 12 = 68 tall.
AEditKitScreen::AEditKitScreen()
    : fKitName(ARect(80, 0, KitScreenLayout::KitNameWidth(Size().fWidth, kHeader), kHeader), "<none>", this),
      fPadLabel(ARect(0, kHeader, 40, kUpperRow), "Pad", this),
      fPadName(ARect(40, kHeader, 40, kUpperRow), "no pad", this),
      fSampleLabel(ARect(81, kHeader, 60, kUpperRow), "Sample ", this),
      fSampleName(ARect(141, kHeader, Size().fWidth - 60 - 40 - 40 - 1, kUpperRow), "no sound ", this),
      fBankLabel(ARect(0, kHeader + kUpperRow, 50, kLowerRow), "Bank", this),
      fBankValue(ARect(50, kHeader + kUpperRow, 30, kLowerRow), "0", this),
      fGroupLabel(ARect(81, kHeader + kUpperRow, 60, kLowerRow), "Group", this),
      fGroupName(ARect(141, kHeader + kUpperRow, Size().fWidth - 60 - 30 - 50 - 1, kLowerRow), "no group", this),
      fLowerPanel(ARect(0, kPanelTop, Size().fWidth, kPanelHeight), this, kDisplayColorBlack),
      fLayerFrame(ARect(0, kPanelTop, kLayerFrameWidth, kPanelHeight), &fLowerPanel, kDisplayColorBlack),
      fLayerLabel(ARect(0, kPanelTop, kLayerFrameWidth, kCellLabelHeight), "Layer", &fLayerFrame),
      fLayerValue(ARect(kLayerFrameWidth / 4, kPanelTop + kCellLabelHeight + 5, kLayerFrameWidth / 2, 40), "-1",
                  &fLayerFrame),
      fContainer(ARect(kFirstCell, kPanelTop, Size().fWidth - kLayerFrameWidth, kPanelHeight), &fLowerPanel,
                 kDisplayColorBlack),
      fVolumeCell(Cell(kFirstCell, 60), &fContainer, kDisplayColorBlack),
      fVolumeLabel(LabelOf(Cell(kFirstCell, 60)), "Volume", &fVolumeCell),
      fVolumeGauge(VerticalGaugeIn(Cell(kFirstCell, 60)), true, &fVolumeCell),
      fPanCell(Cell(kPanCellLeft, 80), &fContainer, kDisplayColorBlack),
      fPanLabel(LabelOf(Cell(kPanCellLeft, 80)), "Pan", &fPanCell),
      fPanGauge(ARect(kPanCellLeft + 80 / 8, kPanelTop + kCellLabelHeight + 20, 80 * 6 / 8, 30), true, &fPanCell),
      fPitchCell(Cell(kPitchCellLeft, 60), &fContainer, kDisplayColorBlack),
      fPitchLabel(LabelOf(Cell(kPitchCellLeft, 60)), "Pitch", &fPitchCell),
      fPitchGauge(VerticalGaugeIn(Cell(kPitchCellLeft, 60)), true, &fPitchCell),
      fCutoffCell(Cell(kCutoffCellLeft, 60), &fContainer, kDisplayColorBlack),
      fCutoffLabel(LabelOf(Cell(kCutoffCellLeft, 60)), "Cutoff", &fCutoffCell),
      fCutoffGauge(VerticalGaugeIn(Cell(kCutoffCellLeft, 60)), true, &fCutoffCell),
      fResonanceCell(Cell(kResCellLeft, 60), &fContainer, kDisplayColorBlack),
      fResonanceLabel(LabelOf(Cell(kResCellLeft, 60)), "Res", &fResonanceCell),
      fResonanceGauge(VerticalGaugeIn(Cell(kResCellLeft, 60)), true, &fResonanceCell),
      fLevelsFiller(Cell(kResCellLeft + 61, Size().fWidth - (kResCellLeft + 61)), &fContainer, kDisplayColorBlack),
      fDelayCell(Cell(kFirstCell, 60), &fContainer, kDisplayColorBlack),
      fDelayLabel(LabelOf(Cell(kFirstCell, 60)), "Delay", &fDelayCell),
      fDelayGauge(VerticalGaugeIn(Cell(kFirstCell, 60)), true, &fDelayCell),
      fReverbCell(Cell(kReverbCellLeft, 60), &fContainer, kDisplayColorBlack),
      fReverbLabel(LabelOf(Cell(kReverbCellLeft, 60)), "Verb", &fReverbCell),
      fReverbGauge(VerticalGaugeIn(Cell(kReverbCellLeft, 60)), true, &fReverbCell),
      fEnvelopeCell(Cell(kEnvelopeCellLeft, Size().fWidth - kEnvelopeCellLeft), &fContainer, kDisplayColorBlack),
      fEnvelopeLabel(LabelOf(Cell(kEnvelopeCellLeft, Size().fWidth - kEnvelopeCellLeft)), "Volume ADSR",
                     &fEnvelopeCell),
      fEnvelope(ARect(kEnvelopeCellLeft + 2, kPanelTop + kCellLabelHeight + 2, Size().fWidth - kEnvelopeCellLeft - 4,
                      kPanelHeight - kCellLabelHeight - 12),
                &fContainer),
      fSendsFiller(Cell(Size().fWidth + 1, -1), &fContainer, kDisplayColorBlack),
      fWaveDisplay(ARect(kFirstCell, kPanelTop, Size().fWidth - kLayerFrameWidth - 1, kPanelHeight), &fContainer),
      fVelocityCell(Cell(kFirstCell, kLayerFrameWidth), &fContainer, kDisplayColorBlack),
      fVelocityLabel(LabelOf(Cell(kFirstCell, kLayerFrameWidth)), "Velocity", &fVelocityCell),
      fVelocityGauge(ARect(kFirstCell + kLayerFrameWidth / 2, kPanelTop + kCellLabelHeight, kLayerFrameWidth / 3,
                           90 - kCellLabelHeight),
                     true, &fContainer),
      fStartLabel(ARect(kFirstCell, kPanelTop + 90 - 10, kLayerFrameWidth / 2, 10), "start", &fContainer),
      fEndLabel(ARect(kFirstCell, kPanelTop + kCellLabelHeight, kLayerFrameWidth / 2, 10), "end", &fContainer),
      fLayerGauges(ARect(kFirstCell + kLayerFrameWidth + 1, kPanelTop, Size().fWidth - (kFirstCell + kLayerFrameWidth + 1),
                         kPanelHeight),
                   &fContainer),
      fVelocityFiller(Cell(Size().fWidth + 1, -1), &fContainer, kDisplayColorBlack),
      fScreenType(1)
{
    SetTitle(" EDIT");
    Header().ShowLocation(false);

    // The kit name lies in the header row at x 80, so it takes the header's erase colour.
    Style(fKitName, 18, Header().EraseColor(), kDisplayColorWhite, false);
    Style(fPadLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fPadName, 20, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fSampleLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fSampleName, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fBankLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fBankValue, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fGroupLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fGroupName, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);

    fLayerFrame.SetEraseColor(kDisplayColorDeepBlue);
    fLayerFrame.SetHas3dLook(true);
    fLayerLabel.SetEraseColor(kDisplayColorDeepBlue);
    fLayerLabel.SetTextColor(kDisplayColorSilver);
    fLayerLabel.SetTextSizeInPixels(16);
    fLayerLabel.SetJustification(kJustifyHorizontallyCentred);
    Style(fLayerValue, 18, kDisplayColorBlack, kDisplayColorWhite, false);
    fLayerValue.SetJustification(kJustifyHorizontallyCentred);
    fContainer.SetErase(true);
    fContainer.SetEraseColor(kDisplayColorBlack);

    // Cells get a 3D look over steel blue; the fillers also erase their own area.
    for (AScreenRect* cell : {&fVolumeCell, &fPanCell, &fPitchCell, &fCutoffCell, &fResonanceCell, &fDelayCell,
                              &fReverbCell, &fEnvelopeCell, &fVelocityCell})
        StyleCell(*cell);
    for (AScreenRect* filler : {&fLevelsFiller, &fSendsFiller, &fVelocityFiller})
        StyleFiller(*filler);
    for (AScreenText* label : {&fVolumeLabel, &fPanLabel, &fPitchLabel, &fCutoffLabel, &fResonanceLabel, &fDelayLabel,
                               &fReverbLabel})
        StyleCellLabel(*label);
    StyleCellLabel(fEnvelopeLabel, 16, kJustifyLeft);
    StyleCellLabel(fVelocityLabel, 12);
    // The start and end labels are 10-pixel text, right-justified beside the velocity gauge; the
    // end label alone is green.
    StyleCellLabel(fStartLabel, 10, kJustifyRight);
    StyleCellLabel(fEndLabel, 10, kJustifyRight);
    fEndLabel.SetTextColor(kDisplayColorGreen);

    StyleLevelGauge(fVolumeGauge, false);
    // Pan is not given to StyleLevelGauge, which would turn it vertical. It stays a 60 by 30 bar
    // that fills from the centre.
    fPanGauge.DoDrawThumb(true);
    fPanGauge.FillFromCenter(true);
    StyleLevelGauge(fPitchGauge, true);
    StyleLevelGauge(fCutoffGauge, false);
    StyleLevelGauge(fResonanceGauge, false);
    StyleLevelGauge(fDelayGauge, false);
    StyleLevelGauge(fReverbGauge, false);
    fEnvelope.SetErase(true);
    fEnvelope.SetEraseColor(kDisplayColorDeepBlue);
    fWaveDisplay.SetErase(true);
    fWaveDisplay.SetEraseColor(kDisplayColorSteelBlue);
    fVelocityGauge.SetColor(kDisplayColorSlateBlue);
    fVelocityGauge.SetOrientation(AScreenGauge::kVertical);
    fLayerGauges.SetErase(true);
    fLayerGauges.SetEraseColor(kDisplayColorSteelBlue);
    fLayerGauges.SetHas3dLook(true);

    // A group's index is the screen type that shows it, in both SetScreenType and Display.
    for (AScreenWidget* widget :
         std::initializer_list<AScreenWidget*>{&fVolumeCell, &fVolumeLabel, &fVolumeGauge, &fPanCell, &fPanLabel,
                                               &fPanGauge, &fPitchCell, &fPitchLabel, &fPitchGauge, &fCutoffCell,
                                               &fCutoffLabel, &fCutoffGauge, &fResonanceCell, &fResonanceLabel,
                                               &fResonanceGauge, &fLevelsFiller})
        fGroups[0].AddWidget(widget);
    for (AScreenWidget* widget : std::initializer_list<AScreenWidget*>{&fDelayCell, &fDelayLabel, &fDelayGauge,
                                                                       &fReverbCell, &fReverbLabel, &fReverbGauge,
                                                                       &fEnvelopeCell, &fEnvelopeLabel, &fEnvelope,
                                                                       &fSendsFiller})
        fGroups[1].AddWidget(widget);
    fGroups[2].AddWidget(&fWaveDisplay);
    for (AScreenWidget* widget : std::initializer_list<AScreenWidget*>{&fVelocityCell, &fVelocityLabel,
                                                                       &fVelocityGauge, &fStartLabel, &fEndLabel,
                                                                       &fLayerGauges, &fVelocityFiller})
        fGroups[3].AddWidget(widget);
    // Every layer bar starts full, the same state that ResetLayers restores.
    for (int i = 0; i < AGaugePanel::kNumGauges; ++i)
        fLayerGauges.SetValue(i, 1.0f);
    // Only the group that draws takes clicks, from the start.
    SetScreenType(fScreenType);
}

AEditKitScreen::~AEditKitScreen() = default;

void AEditKitScreen::SetKitName(const std::string& name)
{
    fKitName.SetText(name);
}

void AEditKitScreen::SetPadInfo(const std::string& padName, const std::string& category,
                                const std::string& sampleName, bool sampleAvailable, const std::string& layer)
{
    fPadName.SetText(padName);
    fGroupName.SetText(category);
    // The sample name is red when the sample is not available and white otherwise.
    fSampleName.SetTextColor(sampleAvailable ? kDisplayColorWhite : kDisplayColorRed);
    fSampleName.SetText(sampleName);
    fLayerValue.SetText(layer);
}

void AEditKitScreen::SetBank(int bank)
{
    fBankValue.SetText(std::to_string(bank));
}

void AEditKitScreen::SetTitle(const std::string& title)
{
    AScreenHeaderMixin::SetTitle(title);
}

void AEditKitScreen::SelectField(AScreenText* field)
{
    // The chosen field was already selected by its caller and is skipped here; every other field
    // is cleared.
    for (AScreenText* other : {&fKitName, &fPadName, &fGroupName, &fSampleName, &fLayerValue})
    {
        if (other != field)
            other->Select(false);
    }
    // Index -1 clears the soft key. SelectFButton's field-clearing branch needs an index of 0 or
    // more, so the chosen field stays selected and there is no loop back.
    SelectFButton(FButtonIndex(-1));
}

void AEditKitScreen::SelectKitName(bool selected)
{
    // Passing false only clears this field. Passing true also clears the other four fields and the
    // soft key. The other four Select methods work the same way.
    fKitName.Select(selected);
    if (selected)
        SelectField(&fKitName);
}

void AEditKitScreen::SelectPadName(bool selected)
{
    fPadName.Select(selected);
    if (selected)
        SelectField(&fPadName);
}

void AEditKitScreen::SelectCategory(bool selected)
{
    fGroupName.Select(selected);
    if (selected)
        SelectField(&fGroupName);
}

void AEditKitScreen::SelectSampleName(bool selected)
{
    fSampleName.Select(selected);
    if (selected)
        SelectField(&fSampleName);
}

void AEditKitScreen::SelectLayer(bool selected)
{
    fLayerValue.Select(selected);
    if (selected)
        SelectField(&fLayerValue);
}

void AEditKitScreen::SelectFButton(FButtonIndex index)
{
    if (index >= 0)
    {
        // A real soft key clears all five fields before the base class selects it, so these
        // methods never leave a key and a field both selected.
        for (AScreenText* field : {&fKitName, &fPadName, &fGroupName, &fSampleName, &fLayerValue})
            field->Select(false);
    }
    AScreen::SelectFButton(index);
}

void AEditKitScreen::SetFieldIdentifier(AScreenText& field, int32_t identifier)
{
    field.SetIdentifier(identifier);
    // A field is only dragable while it carries an identifier other than kNoIdentifier.
    field.SetDragable(identifier != AScreenWidget::kNoIdentifier);
}

void AEditKitScreen::SetKitNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fKitName, identifier);
}

void AEditKitScreen::SetPadNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fPadName, identifier);
}

void AEditKitScreen::SetCategoryIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fGroupName, identifier);
}

void AEditKitScreen::SetSampleNameIdentifer(int32_t identifier)
{
    SetFieldIdentifier(fSampleName, identifier);
}

void AEditKitScreen::SetLayerIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fLayerValue, identifier);
}

void AEditKitScreen::SetVolumeIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fVolumeGauge, name, identifier);
}

void AEditKitScreen::SetPanIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fPanGauge, name, identifier);
}

void AEditKitScreen::SetPitchIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fPitchGauge, name, identifier);
}

void AEditKitScreen::SetCutoffIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fCutoffGauge, name, identifier);
}

void AEditKitScreen::SetResonanceIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fResonanceGauge, name, identifier);
}

void AEditKitScreen::SetDelaySendIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fDelayGauge, name, identifier);
}

void AEditKitScreen::SetReverbSendIdentifierString(const std::string& name, int32_t identifier)
{
    SetGaugeIdentifier(fReverbGauge, name, identifier);
}

void AEditKitScreen::SetWaveDisplayIdentifier(int32_t identifier)
{
    fWaveDisplay.SetIdentifier(identifier);
}

void AEditKitScreen::AddControlListener(AScreenControlListener* listener)
{
    // Only these eight controls get the listener; the velocity gauge and the layer panel are not
    // in the list.
    for (AScreenControl* control : std::initializer_list<AScreenControl*>{
             &fVolumeGauge, &fPanGauge, &fPitchGauge, &fCutoffGauge, &fResonanceGauge, &fDelayGauge, &fReverbGauge,
             &fWaveDisplay})
        control->AddListener(listener);
}

const AScreenGauge* AEditKitScreen::GaugeNamed(const std::string& name) const
{
    // A linear search in this order: if two gauges carry the same name, the earlier one is
    // returned.
    for (const AScreenGauge* gauge : {&fVolumeGauge, &fPanGauge, &fPitchGauge, &fCutoffGauge, &fResonanceGauge,
                                      &fDelayGauge, &fReverbGauge})
    {
        if (gauge->ControlIdentifierString() == name)
            return gauge;
    }
    return nullptr;
}

void AEditKitScreen::SetVolume(float volume)
{
    fVolumeGauge.SetValue(volume);
}

void AEditKitScreen::SetPan(float pan)
{
    fPanGauge.SetValue(pan);
}

void AEditKitScreen::SetPitch(float pitch)
{
    // Shifts and scales semitones onto the gauge: 12 gives (12 + 24) / 48 = 0.75 and -12 gives
    // 0.25. Values beyond ±24 map outside 0 to 1.
    fPitchGauge.SetValue((pitch + 24.0f) / 48.0f);
}

void AEditKitScreen::SetCutoff(float cutoff)
{
    fCutoffGauge.SetValue(cutoff);
}

void AEditKitScreen::SetRes(float res)
{
    fResonanceGauge.SetValue(res);
}

void AEditKitScreen::SetDelay(float delay)
{
    fDelayGauge.SetValue(delay);
}

void AEditKitScreen::SetVerb(float verb)
{
    fReverbGauge.SetValue(verb);
}

void AEditKitScreen::SetAttack(float attack)
{
    fEnvelope.SetAttack(attack);
}

void AEditKitScreen::SetDecay(float decay)
{
    fEnvelope.SetDecay(decay);
}

void AEditKitScreen::SetSustain(float sustain)
{
    fEnvelope.SetSustain(sustain);
}

void AEditKitScreen::SetRelease(float release)
{
    fEnvelope.SetRelease(release);
}

void AEditKitScreen::SetVelocityRange(float start, float end)
{
    fVelocityGauge.SetValue(start, end);
}

void AEditKitScreen::SetLayerVelocityRange(int layer, float start, float end)
{
    // Layers outside the panel's gauge count return early, so no gauge past the panel's last one
    // is touched.
    if (layer < 0 || layer >= AGaugePanel::kNumGauges)
        return;
    fLayerGauges.SetValue(layer, start, end);
    // The slate blue marks this layer as present until ResetLayers restores the colours.
    fLayerGauges.SetColor(layer, kDisplayColorSlateBlue);
}

void AEditKitScreen::ResetLayers()
{
    fLayerGauges.SetValues(1.0f);
    fLayerGauges.ResetColors();
}

void AEditKitScreen::SetSample(boost::shared_ptr<D2Urod::Sample> sample)
{
    fWaveDisplay.SetSample(sample);
}

void AEditKitScreen::ClearSample()
{
    fWaveDisplay.ClearSample();
}

void AEditKitScreen::UpdateTrimPoints()
{
    fWaveDisplay.UpdateTrimPoints();
}

void AEditKitScreen::SetScreenType(int type)
{
    fScreenType = type;
    for (int group = 0; group < 4; ++group)
        fGroups[group].SetVisible(group == type);
    // The container is marked dirty so that it repaints the area the previous group covered.
    fContainer.SetDirty();
}

void AEditKitScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    for (AScreenText* text : {&fKitName, &fPadLabel, &fPadName, &fSampleLabel, &fSampleName, &fBankLabel,
                              &fBankValue, &fGroupLabel, &fGroupName})
        text->Draw(display);
    fLayerFrame.Draw(display);
    fLayerLabel.Draw(display);
    fLayerValue.Draw(display);
    fContainer.Draw(display);
    // The range check keeps fGroups from being indexed past its four entries; an out-of-range type
    // leaves just the empty container.
    if (fScreenType >= 0 && fScreenType <= 3)
        fGroups[fScreenType].Draw(display);
    PostDraw(display);
}
