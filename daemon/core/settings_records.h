// Byte layouts of the settings records. Each record is kept in memory exactly
// as its file stores it (little-endian, packed), so the files are written and
// read whole; every offset and size below is fixed by the stored files.
#pragma once
#include <cstddef>
#include <cstdint>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "settings records are stored little-endian and read in place"
#endif

// Each id is compared with the first four bytes of its record at start-up, and a mismatch brings
// the defaults back. Changing a value therefore discards the stored settings of existing devices.
constexpr uint32_t kUserPrefId = 0x06247638;
constexpr uint32_t kDevInfoId = 0x4BCD365C;
constexpr uint32_t kDevInfoVersion = 0x4096;
// The two magics stand at the first and last four bytes of a record. Because the tail comes last,
// a file cut short cannot supply it, and the load check then fails.
constexpr uint32_t kHeadMagic = 0x20250CDA;  // UserSetting and AudioBoardSetting
constexpr uint32_t kTailMagic = 0x00123456;
// Marks a view as filled. GetViewSetting rebuilds the live view from UserSetting whenever its
// validity field holds another value, such as the zero of a fresh allocation.
constexpr uint32_t kViewValid = 0x12345678;

#pragma pack(push, 1)

// One input timing, filled from the format table.
struct TimingRecord {
  // One byte, so the format table can be addressed up to index 255.
  uint8_t formatIndex;   // a VideoFormatIndex
  uint8_t syncPolarity;  // bit 0 horizontal negative, bit 1 vertical negative
  uint16_t hTotal;
  uint16_t vTotal;
  uint16_t hStart;  // sync width plus back porch
  uint16_t vStart;
  uint16_t hActive;
  // A 1080-line interlaced format stores 540 here, a progressive one 1080. OutputTiming keeps the
  // whole frame height at the same offset, so the two must not be mixed up.
  uint16_t vActiveField;  // half the height for interlaced formats
  uint16_t hSyncWidth;
  uint16_t vSyncWidth;
  uint8_t byte18;
  uint8_t byte19;
  // Fractional rates cannot be held in this byte.
  uint8_t rate;  // whole Hz
  uint8_t byte21;
};

// Per-input picture settings, one for each of the five inputs. By default both rectangles cover
// the full input timing.
struct InputCfg {
  // Uses a different code from sourceType at the end of the record: 0 here corresponds to 2 there,
  // and 1 to 3.
  uint8_t sourceSelect;  // 0 HDMI receiver, 1 alternative source
  uint8_t byte1;
  uint8_t byte2;
  uint8_t reserved3;
  // Members declared on one line are laid out in the order written, so reordering them changes the
  // file format.
  uint16_t cropX, cropY, cropWidth, cropHeight;
  uint16_t scaleX, scaleY, scaleWidth, scaleHeight;
  uint8_t byte20;
  uint8_t byte21;
  // Defaults to 50 in each byte, while colourGain defaults to 128.
  uint8_t pictureAdjust[4];
  uint8_t colourGain[3];
  uint8_t reserved29[3];
  // Belongs with pictureAdjust and shares its default of 50, but lies apart from it at offset 32,
  // behind the reserved bytes.
  uint8_t pictureAdjustExtra;
  uint8_t colourStageOn;
  uint8_t reserved34;
  uint8_t sourceType;  // 2 HDMI receiver, 3 alternative source
};

// The words at offsets 12, 14 and 16 are not given a value by InputAux_SetDefaults.
struct InputAux {
  uint8_t reserved0;
  uint8_t byte1, byte2, byte3, byte4;
  uint8_t reserved5;
  uint16_t word6, word8, word10, word12, word14, word16;
  uint8_t reserved18[6];
};

// Used for both the programme layers and a view's preset layers, which are copied to each other as
// raw bytes. By default the crop is in input pixels and the window in output pixels.
struct LayerRecord {
  uint8_t source;  // input 0..4
  uint8_t byte1, byte2, byte3;
  uint16_t cropX, cropY, cropWidth, cropHeight;
  uint16_t windowX, windowY, windowWidth, windowHeight;
  uint8_t on;
  uint8_t reserved21;
  uint8_t byte22;
  // Five bytes that start at the odd offset 23; the defaults set them all to 50.
  uint8_t byte23[5];
  uint8_t reserved28[2];
};

// Shares its offsets with TimingRecord up to byte18 and again at rate, but is 28 bytes long
// instead of 22, so one cannot be copied over the other as an array element.
struct OutputTiming {
  uint8_t formatIndex;
  uint8_t syncPolarity;
  uint16_t hTotal;
  uint16_t vTotal;
  uint16_t hStart;
  uint16_t vStart;
  uint16_t hActive;
  uint16_t vActive;  // whole frame
  uint16_t hSyncWidth;
  uint16_t vSyncWidth;
  uint8_t byte18;
  uint8_t reserved19;
  uint8_t rate;
  // Fills bytes 21 to 23 so that transitionTimeMs starts at 24.
  uint8_t reserved21[3];
  uint32_t transitionTimeMs;
};

// Holds a second copy of some timing values for a port. The defaults take them from the same
// format as the output timings, so a change of format has to keep both in step.
struct OutputPort {
  uint8_t byte0;
  uint8_t hdmiMode;  // 1 HDMI, 0 DVI
  uint8_t byte2;
  uint8_t syncPolarity;
  uint16_t hStart;
  uint16_t vStart;
  uint16_t hActive;
  // Field height, unlike the whole-frame vActive in OutputTiming.
  uint16_t vActiveField;
  uint8_t byte12;
  uint8_t byte13;
  uint8_t reserved14[2];
};

// Logo, still, background, text, feather, PIP and keys of one mixing channel.
struct OverlayBlock {
  // The programme overlay and the view's preset overlay share this layout, which lets them be
  // copied whole.
  uint8_t ovByte0, ovByte1, ovByte2;
  uint8_t reserved3;
  uint8_t ovFlags[4];
  uint16_t ovWord8;
  uint16_t ovWord10;
  // Logo, still, background and text repeat one pattern: index, switch, then x and y. By default
  // the index is 1 and the switch is off.
  uint8_t logoIndex, logoOn;
  uint16_t logoX, logoY;
  uint8_t stillIndex, stillOn;
  uint16_t stillX, stillY;
  uint8_t bkgIndex, bkgOn;
  uint16_t bkgX, bkgY;
  uint8_t txtIndex, txtOn;
  uint16_t txtX, txtY;
  uint16_t txtParam;
  uint8_t featherOn;
  uint8_t reserved39;
  uint8_t featherMode;
  uint8_t reserved41;
  uint16_t featherWidth;
  uint16_t featherPosition[2];
  uint8_t pipByte;
  uint8_t pipMode;
  uint8_t keyByte;
  uint8_t dskOn;
  uint8_t dskByte[3];
  uint8_t reserved55;
  uint16_t dskWord[9];
  uint8_t chromaOn;
  uint8_t reserved75;
  // Element 2 is the centre, element 0 the upper and element 1 the lower bound in the defaults:
  // 612, 412, 512 in stored order.
  uint16_t chromaWord[3];
};

// A channel takes 36 bytes, 20 of them for its five gain presets.
struct AudioChannel {
  uint8_t on;
  uint8_t volume;  // 0..100
  uint8_t hdmiEmbed;
  uint8_t reserved3;
  int32_t delayMs;
  int32_t delayExtra;  // echo delay in ms
  uint8_t gainIndex;   // microphone gain preset in use
  uint8_t reserved13[3];
  // Five presets of four bytes each; gainIndex tells which one is in use.
  uint32_t gainPreset[5];
};

struct AudioOutput {
  uint8_t on;
  uint8_t reserved1;
  uint16_t level;
  // Has 16 bits, enough for the 12 channels of an AudioBlock.
  uint16_t mixMask;  // one bit per mixed channel
};

// Adds up to 12 * 36 + 3 * 6 + 3 + 2 + 1 = 456 bytes. The programme side and the view use the same
// block, so audio can be copied between them in one piece.
struct AudioBlock {
  AudioChannel channel[12];
  AudioOutput output[3];
  uint8_t outByte[3];  // HDMI switch per bus
  uint8_t outputSource[2];
  uint8_t reserved455;
};

struct InputCropSnapshot {
  uint16_t cropX, cropY, cropWidth, cropHeight;
  uint16_t measuredWidth, measuredHeight;
};

// One view (scene): the preset side of the mixer.
struct ViewSetting {
  // This layout serves the live view, the view file buffer and the view embedded in UserSetting.
  // Changing it therefore also moves everything behind the view in save0.sav.
  uint8_t viewByte0;
  uint8_t reserved1[15];
  LayerRecord pstLayer[4];
  OverlayBlock pstOverlay;
  // One entry per input; building the view from the programme side does not fill it.
  InputCropSnapshot inputCropSnapshot[5];
  uint8_t reserved278[2];
  AudioBlock audio;
  // Last field of the record. ViewSetting_FromUser sets it after copying, whatever the stored view
  // contained.
  uint32_t validity;  // kViewValid
};

// Kept as parallel arrays: the LED with index k uses state[k], red[k], green[k] and blue[k]. The
// size is 1 + 4 * 37 = 149 bytes.
struct KeyLedTable {
  uint8_t brightness;
  uint8_t state[37];
  uint8_t red[37];
  uint8_t green[37];
  uint8_t blue[37];
};

struct MvLabel {
  uint8_t on;
  uint8_t byte1;
  // Room for 19 characters and the terminator.
  char text[20];
};

// Five single bytes, filled by position in Vfa_SetDefaults, so the member order matters to that
// code as well as to the file.
struct VfaInput {
  uint8_t enabled;
  uint8_t channel;    // audio channel of the input
  uint8_t threshold;  // level threshold
  uint8_t view;       // view to select
  uint8_t byte4;
};

// The complete switcher state (save0.sav).
struct UserSetting {
  // Checked together with tailMagic after loading. The autosave comparison starts behind this
  // field, at byte 4.
  uint32_t headMagic;
  // There are more timings than inputs: 16 records of 22 bytes fill offsets 4 to 355, while
  // inputCfg and inputAux have five entries.
  TimingRecord inputTiming[16];
  InputCfg inputCfg[5];
  InputAux inputAux[5];
  // The programme side is spread over pgmLayer here, pgmOverlay and audio further down;
  // UserSetting_BuildViewPart gathers the three into view.
  LayerRecord pgmLayer[4];
  OutputTiming outputTiming[5];
  OutputPort outputPort[2];
  uint8_t workMode;
  uint8_t multiviewMode;
  uint8_t flag950;
  uint8_t pipLayer;
  uint8_t afterFactoryReset;
  uint8_t currentView;
  uint8_t lastView;
  uint8_t flag955;
  uint8_t flag956;
  uint8_t reserved957[3];
  uint32_t customWidth;
  uint32_t customHeight;
  uint32_t customRate;
  uint32_t customClass;
  uint8_t byte976;
  uint8_t byte977;
  uint8_t layerPageSwap;
  uint8_t transitionEffect;
  ViewSetting view;  // the current view, built from the programme side
  // Starts directly behind the view: 980 + 740 = 1720.
  OverlayBlock pgmOverlay;
  uint8_t reserved1802[26];
  uint32_t word1828;
  uint8_t byte1832;
  uint8_t monitorSelect;
  uint8_t byte1834;
  uint8_t byte1835;
  uint8_t audioByte[3];
  uint8_t reserved1839;
  AudioBlock audio;
  uint8_t btPowerOn;
  // Holds 31 characters and a terminator. Audio_SetDefaults forces the last byte to zero after the
  // Bluetooth module may have written the name.
  char btName[32];
  uint8_t reserved2329[3];
  uint8_t autoViewSwitchOn;
  uint8_t reserved2333[3];
  uint32_t autoViewSwitchSeconds;
  uint8_t byte2340;
  // The defaults put output 0 and outputs 2 and 3 on 1, and output 1 on 0.
  uint8_t output0Layer;
  uint8_t output1Layer;
  uint8_t output23Layer;
  uint8_t byte2344;
  uint8_t testPatternType[2];
  uint8_t reserved2347;
  uint32_t testPatternColor[2];
  uint8_t viewFrameOn;
  uint8_t byte2357;
  uint8_t retakeOption;
  // Begins at the odd offset 2359, which is harmless because the table consists of bytes.
  KeyLedTable keyLeds;
  uint8_t fanMode;
  uint8_t fanLevel;
  MvLabel mvLabel[20];
  uint8_t reserved2950[2];
  uint8_t vfaOn;
  uint8_t vfaByte1;
  uint8_t vfaSilenceSwitchOn;
  uint8_t vfaSilenceView;
  uint8_t vfaCommonSwitchOn;
  uint8_t vfaCommonView;
  uint8_t reserved2958[2];
  uint32_t vfaTime[4];
  // Nine entries of 5 bytes end at 3021; three reserved bytes then bring tailMagic to 3024.
  VfaInput vfaInput[9];
  uint8_t reserved3021[3];
  // Has to stay the last field, as it shows that the whole record was read. UserSetting_Save also
  // inverts it in the comparison copy after a failed write, which makes the next comparison
  // differ.
  uint32_t tailMagic;
};

// Has no tail magic, so UserPref_Init also requires the loaded length to be the full 112 bytes.
struct UserPref {
  uint32_t id;  // kUserPrefId
  uint8_t prefByte4;
  uint8_t prefByte5;
  // As a 16-bit value it reaches at most 65535 ms.
  uint16_t autosaveIntervalMs;  // 0 disables autosave
  uint8_t prefByte8;
  uint8_t dhcpOn;
  uint8_t ipAddress[4];  // first octet first
  uint8_t gateway[4];
  uint8_t netMask[4];
  uint8_t dns1[4];
  uint8_t dns2[4];
  // Not written by UserPref_SetDefaults, so it keeps whatever was loaded, or zeros when nothing
  // was.
  uint8_t mac[6];
  uint8_t prefByte36;
  uint8_t prefByte37;
  uint8_t reserved38;
  uint8_t prefByte39;
  uint8_t prefByte40;
  uint8_t prefByte41;
  uint8_t prefMap[8];
  uint8_t fanAuto;  // 1 automatic, 0 manual
  uint8_t fanStep;  // manual step 0..4
  uint8_t reserved52[60];
};

// Valid when both id and version match. The two are not adjacent: version lies at offset 12.
struct DevInfo {
  uint32_t id;  // kDevInfoId
  uint32_t devWord4;
  uint8_t byte8;
  uint8_t reserved9[3];
  uint32_t version;  // kDevInfoVersion
  uint8_t reserved16[204];
};

struct MicLevel {
  uint16_t levelA;
  uint16_t levelB;  // 0..100
};

// Copy of the audio effect board's own settings.
struct AudioBoardSetting {
  // Guarded by the same two magics as UserSetting, in a separate file with its own reset.
  uint32_t headMagic;
  // The digits in these member names are not reliable offsets: boardFlag8 lies at 4 and micFlag4
  // at 8, whereas boardWord18 does lie at 18.
  uint8_t boardFlag8;
  uint8_t micFlag1[2];
  uint8_t reserved7;
  uint8_t micFlag4[2];
  uint8_t reserved10[2];
  uint16_t micGain[2];
  uint8_t reserved16[2];
  uint16_t boardWord18[3];
  uint8_t reserved24[2];
  // All five effect stages have three rows; the row length varies by stage, from 3 to 53 values.
  uint16_t effectStage0[3][3];
  uint8_t reserved44[6];
  MicLevel micLevel[2];
  uint8_t reserved58[4];
  uint16_t effectStage1[3][53];
  uint8_t reserved380[106];
  uint16_t effectStage2[3][7];
  uint8_t reserved528[14];
  // The one signed stage; reading it as unsigned would turn -1 into 65535.
  int16_t effectStage3[3][8];
  uint8_t reserved590[16];
  uint16_t effectStage4[3][3];
  uint8_t reserved624[8];
  uint32_t tailMagic;
};

#pragma pack(pop)

// Compile-time check of every offset and size the stored files fix.
#define KV_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f " offset")

// The size check catches a change at the end of a record that no offset check would notice, such
// as a resized trailing reserved field. A failed check stops the build and names the record and
// field.
static_assert(sizeof(TimingRecord) == 22, "TimingRecord size");
KV_AT(TimingRecord, syncPolarity, 1);
KV_AT(TimingRecord, hTotal, 2);
KV_AT(TimingRecord, vTotal, 4);
KV_AT(TimingRecord, hStart, 6);
KV_AT(TimingRecord, vStart, 8);
KV_AT(TimingRecord, hActive, 10);
KV_AT(TimingRecord, vActiveField, 12);
KV_AT(TimingRecord, hSyncWidth, 14);
KV_AT(TimingRecord, vSyncWidth, 16);
KV_AT(TimingRecord, byte18, 18);
KV_AT(TimingRecord, byte19, 19);
KV_AT(TimingRecord, rate, 20);
KV_AT(TimingRecord, byte21, 21);

// Reserved fields have no check of their own; a wrong length shows up in the offset of the next
// checked field or in the size.
static_assert(sizeof(InputCfg) == 36, "InputCfg size");
KV_AT(InputCfg, cropX, 4);
KV_AT(InputCfg, cropY, 6);
KV_AT(InputCfg, cropWidth, 8);
KV_AT(InputCfg, cropHeight, 10);
KV_AT(InputCfg, scaleX, 12);
KV_AT(InputCfg, scaleY, 14);
KV_AT(InputCfg, scaleWidth, 16);
KV_AT(InputCfg, scaleHeight, 18);
KV_AT(InputCfg, byte20, 20);
KV_AT(InputCfg, byte21, 21);
KV_AT(InputCfg, pictureAdjust, 22);
KV_AT(InputCfg, colourGain, 26);
KV_AT(InputCfg, pictureAdjustExtra, 32);
KV_AT(InputCfg, colourStageOn, 33);
KV_AT(InputCfg, sourceType, 35);

static_assert(sizeof(InputAux) == 24, "InputAux size");
KV_AT(InputAux, byte1, 1);
KV_AT(InputAux, byte4, 4);
KV_AT(InputAux, word6, 6);
KV_AT(InputAux, word8, 8);
KV_AT(InputAux, word10, 10);
KV_AT(InputAux, word12, 12);
KV_AT(InputAux, word14, 14);
KV_AT(InputAux, word16, 16);

// Four layers take 120 bytes, both in UserSetting and in a view.
static_assert(sizeof(LayerRecord) == 30, "LayerRecord size");
KV_AT(LayerRecord, byte1, 1);
KV_AT(LayerRecord, byte3, 3);
KV_AT(LayerRecord, cropX, 4);
KV_AT(LayerRecord, cropY, 6);
KV_AT(LayerRecord, cropWidth, 8);
KV_AT(LayerRecord, cropHeight, 10);
KV_AT(LayerRecord, windowX, 12);
KV_AT(LayerRecord, windowY, 14);
KV_AT(LayerRecord, windowWidth, 16);
KV_AT(LayerRecord, windowHeight, 18);
KV_AT(LayerRecord, on, 20);
KV_AT(LayerRecord, byte22, 22);
KV_AT(LayerRecord, byte23, 23);

static_assert(sizeof(OutputTiming) == 28, "OutputTiming size");
KV_AT(OutputTiming, hTotal, 2);
KV_AT(OutputTiming, vTotal, 4);
KV_AT(OutputTiming, hStart, 6);
KV_AT(OutputTiming, vStart, 8);
KV_AT(OutputTiming, hActive, 10);
KV_AT(OutputTiming, vActive, 12);
KV_AT(OutputTiming, hSyncWidth, 14);
KV_AT(OutputTiming, vSyncWidth, 16);
KV_AT(OutputTiming, byte18, 18);
KV_AT(OutputTiming, rate, 20);
KV_AT(OutputTiming, transitionTimeMs, 24);

static_assert(sizeof(OutputPort) == 16, "OutputPort size");
KV_AT(OutputPort, hdmiMode, 1);
KV_AT(OutputPort, byte2, 2);
KV_AT(OutputPort, syncPolarity, 3);
KV_AT(OutputPort, hStart, 4);
KV_AT(OutputPort, vStart, 6);
KV_AT(OutputPort, hActive, 8);
KV_AT(OutputPort, vActiveField, 10);
KV_AT(OutputPort, byte12, 12);
KV_AT(OutputPort, byte13, 13);

// An even size, so the 16-bit crop snapshots that follow the overlay in a view start at the even
// offset 218.
static_assert(sizeof(OverlayBlock) == 82, "OverlayBlock size");
KV_AT(OverlayBlock, ovByte2, 2);
KV_AT(OverlayBlock, ovFlags, 4);
KV_AT(OverlayBlock, ovWord8, 8);
KV_AT(OverlayBlock, ovWord10, 10);
KV_AT(OverlayBlock, logoIndex, 12);
KV_AT(OverlayBlock, logoOn, 13);
KV_AT(OverlayBlock, logoX, 14);
KV_AT(OverlayBlock, logoY, 16);
KV_AT(OverlayBlock, stillIndex, 18);
KV_AT(OverlayBlock, stillOn, 19);
KV_AT(OverlayBlock, stillX, 20);
KV_AT(OverlayBlock, stillY, 22);
KV_AT(OverlayBlock, bkgIndex, 24);
KV_AT(OverlayBlock, bkgOn, 25);
KV_AT(OverlayBlock, bkgX, 26);
KV_AT(OverlayBlock, bkgY, 28);
KV_AT(OverlayBlock, txtIndex, 30);
KV_AT(OverlayBlock, txtOn, 31);
KV_AT(OverlayBlock, txtX, 32);
KV_AT(OverlayBlock, txtY, 34);
KV_AT(OverlayBlock, txtParam, 36);
KV_AT(OverlayBlock, featherOn, 38);
KV_AT(OverlayBlock, featherMode, 40);
KV_AT(OverlayBlock, featherWidth, 42);
KV_AT(OverlayBlock, featherPosition, 44);
KV_AT(OverlayBlock, pipByte, 48);
KV_AT(OverlayBlock, pipMode, 49);
KV_AT(OverlayBlock, keyByte, 50);
KV_AT(OverlayBlock, dskOn, 51);
KV_AT(OverlayBlock, dskByte, 52);
KV_AT(OverlayBlock, dskWord, 56);
KV_AT(OverlayBlock, chromaOn, 74);
KV_AT(OverlayBlock, chromaWord, 76);

static_assert(sizeof(AudioChannel) == 36, "AudioChannel size");
KV_AT(AudioChannel, volume, 1);
KV_AT(AudioChannel, hdmiEmbed, 2);
KV_AT(AudioChannel, delayMs, 4);
KV_AT(AudioChannel, delayExtra, 8);
KV_AT(AudioChannel, gainIndex, 12);
KV_AT(AudioChannel, gainPreset, 16);
static_assert(sizeof(AudioOutput) == 6, "AudioOutput size");
KV_AT(AudioOutput, level, 2);
KV_AT(AudioOutput, mixMask, 4);
static_assert(sizeof(AudioBlock) == 456, "AudioBlock size");
KV_AT(AudioBlock, output, 432);
KV_AT(AudioBlock, outByte, 450);
KV_AT(AudioBlock, outputSource, 453);

static_assert(sizeof(InputCropSnapshot) == 12, "InputCropSnapshot size");
// The sum is 16 + 4 * 30 + 82 + 5 * 12 + 2 + 456 + 4 = 740.
static_assert(sizeof(ViewSetting) == 740, "ViewSetting size");
KV_AT(ViewSetting, pstLayer, 16);
KV_AT(ViewSetting, pstOverlay, 136);
KV_AT(ViewSetting, inputCropSnapshot, 218);
KV_AT(ViewSetting, audio, 280);
KV_AT(ViewSetting, validity, 736);

static_assert(sizeof(KeyLedTable) == 149, "KeyLedTable size");
KV_AT(KeyLedTable, state, 1);
KV_AT(KeyLedTable, red, 38);
KV_AT(KeyLedTable, green, 75);
KV_AT(KeyLedTable, blue, 112);
static_assert(sizeof(MvLabel) == 22, "MvLabel size");
KV_AT(MvLabel, text, 2);
static_assert(sizeof(VfaInput) == 5, "VfaInput size");

// A new setting has to take space from a reserved field; adding a member would move the later ones
// and make existing files unreadable.
static_assert(sizeof(UserSetting) == 3028, "UserSetting size");
KV_AT(UserSetting, inputTiming, 4);
KV_AT(UserSetting, inputCfg, 356);
KV_AT(UserSetting, inputAux, 536);
KV_AT(UserSetting, pgmLayer, 656);
KV_AT(UserSetting, outputTiming, 776);
KV_AT(UserSetting, outputPort, 916);
KV_AT(UserSetting, workMode, 948);
KV_AT(UserSetting, multiviewMode, 949);
KV_AT(UserSetting, flag950, 950);
KV_AT(UserSetting, pipLayer, 951);
KV_AT(UserSetting, afterFactoryReset, 952);
KV_AT(UserSetting, currentView, 953);
KV_AT(UserSetting, lastView, 954);
KV_AT(UserSetting, flag955, 955);
KV_AT(UserSetting, flag956, 956);
KV_AT(UserSetting, customWidth, 960);
KV_AT(UserSetting, customHeight, 964);
KV_AT(UserSetting, customRate, 968);
KV_AT(UserSetting, customClass, 972);
KV_AT(UserSetting, byte976, 976);
KV_AT(UserSetting, byte977, 977);
KV_AT(UserSetting, layerPageSwap, 978);
KV_AT(UserSetting, transitionEffect, 979);
KV_AT(UserSetting, view, 980);
// Offsets inside the embedded view are its start plus the offset in ViewSetting: 980 + 136 = 1116,
// 980 + 280 = 1260 and 980 + 736 = 1716.
KV_AT(UserSetting, view.pstOverlay, 1116);
KV_AT(UserSetting, view.audio, 1260);
KV_AT(UserSetting, view.validity, 1716);
KV_AT(UserSetting, pgmOverlay, 1720);
KV_AT(UserSetting, word1828, 1828);
KV_AT(UserSetting, byte1832, 1832);
KV_AT(UserSetting, monitorSelect, 1833);
KV_AT(UserSetting, byte1834, 1834);
KV_AT(UserSetting, byte1835, 1835);
KV_AT(UserSetting, audioByte, 1836);
KV_AT(UserSetting, audio, 1840);
KV_AT(UserSetting, btPowerOn, 2296);
KV_AT(UserSetting, btName, 2297);
KV_AT(UserSetting, autoViewSwitchOn, 2332);
KV_AT(UserSetting, autoViewSwitchSeconds, 2336);
KV_AT(UserSetting, byte2340, 2340);
KV_AT(UserSetting, output0Layer, 2341);
KV_AT(UserSetting, output1Layer, 2342);
KV_AT(UserSetting, output23Layer, 2343);
KV_AT(UserSetting, byte2344, 2344);
KV_AT(UserSetting, testPatternType, 2345);
KV_AT(UserSetting, testPatternColor, 2348);
KV_AT(UserSetting, viewFrameOn, 2356);
KV_AT(UserSetting, byte2357, 2357);
KV_AT(UserSetting, retakeOption, 2358);
KV_AT(UserSetting, keyLeds, 2359);
KV_AT(UserSetting, fanMode, 2508);
KV_AT(UserSetting, fanLevel, 2509);
// Twenty labels of 22 bytes run from 2510 to 2949, followed by two reserved bytes.
KV_AT(UserSetting, mvLabel, 2510);
KV_AT(UserSetting, vfaOn, 2952);
KV_AT(UserSetting, vfaByte1, 2953);
KV_AT(UserSetting, vfaSilenceSwitchOn, 2954);
KV_AT(UserSetting, vfaSilenceView, 2955);
KV_AT(UserSetting, vfaCommonSwitchOn, 2956);
KV_AT(UserSetting, vfaCommonView, 2957);
KV_AT(UserSetting, vfaTime, 2960);
KV_AT(UserSetting, vfaInput, 2976);
KV_AT(UserSetting, tailMagic, 3024);

// The reserved tail of 60 bytes rounds the record up from 52 to 112 bytes.
static_assert(sizeof(UserPref) == 112, "UserPref size");
KV_AT(UserPref, prefByte4, 4);
KV_AT(UserPref, prefByte5, 5);
KV_AT(UserPref, autosaveIntervalMs, 6);
KV_AT(UserPref, prefByte8, 8);
KV_AT(UserPref, dhcpOn, 9);
KV_AT(UserPref, ipAddress, 10);
KV_AT(UserPref, gateway, 14);
KV_AT(UserPref, netMask, 18);
KV_AT(UserPref, dns1, 22);
KV_AT(UserPref, dns2, 26);
KV_AT(UserPref, mac, 30);
KV_AT(UserPref, prefByte36, 36);
KV_AT(UserPref, prefByte37, 37);
KV_AT(UserPref, prefByte39, 39);
KV_AT(UserPref, prefByte40, 40);
KV_AT(UserPref, prefByte41, 41);
KV_AT(UserPref, prefMap, 42);
KV_AT(UserPref, fanAuto, 50);
KV_AT(UserPref, fanStep, 51);

static_assert(sizeof(DevInfo) == 220, "DevInfo size");
KV_AT(DevInfo, devWord4, 4);
KV_AT(DevInfo, byte8, 8);
KV_AT(DevInfo, version, 12);

// Stage 1 is the largest part: 3 * 53 * 2 = 318 bytes from offset 62 to 379.
static_assert(sizeof(AudioBoardSetting) == 636, "AudioBoardSetting size");
KV_AT(AudioBoardSetting, boardFlag8, 4);
KV_AT(AudioBoardSetting, micFlag1, 5);
KV_AT(AudioBoardSetting, micFlag4, 8);
KV_AT(AudioBoardSetting, micGain, 12);
KV_AT(AudioBoardSetting, boardWord18, 18);
KV_AT(AudioBoardSetting, effectStage0, 26);
KV_AT(AudioBoardSetting, micLevel, 50);
KV_AT(AudioBoardSetting, effectStage1, 62);
KV_AT(AudioBoardSetting, effectStage2, 486);
KV_AT(AudioBoardSetting, effectStage3, 542);
KV_AT(AudioBoardSetting, effectStage4, 606);
KV_AT(AudioBoardSetting, tailMagic, 632);

#undef KV_AT
