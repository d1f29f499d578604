// Members of the media library's files: the USB disk's folders and lists, the
// eight picture and NDI slots, copies into the device and the conversion of
// pictures into the switcher's picture files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTime>
#include <cerrno>
#include <cstring>

#include "audio_pads.h"
#include "device_model.h"
#include "devroot.h"
#include "disk_files.h"
#include "media_library.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "replace_file.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

constexpr int kTimeoutMs = 3000;
// Picture slots count from 1 to 8, NDI slots from 0 to 7; both use this limit, with different
// bounds checks.
constexpr int kSlots = 8;
constexpr int kPictureHeaderBytes = 20;
constexpr int kMaxPictureWidth = 2560;  // the switcher refuses wider picture files
// 64 KiB, so a large media file is copied in pieces and never held in memory whole.
constexpr int kCopyChunk = 1 << 16;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

// Slot 3 of "logo" is kept under "slots/logo/3". The kind text is part of the stored key, so
// changing it would lose sight of the paths already saved.
QString slotKey(const char* kind, int slot) { return QStringLiteral("slots/%1/%2").arg(QLatin1String(kind)).arg(slot); }

// Keys are the field name plus the slot number, such as "logo1" to "logo8". Empty slots are
// included with an empty string, so the map has all eight keys whatever is filled.
QVariantMap allSlots(const char* kind, const char* field) {
  QVariantMap all;
  for (int slot = 1; slot <= kSlots; ++slot)
    all.insert(QLatin1String(field) + QString::number(slot), panelcore::slotPicture(kind, slot));
  return all;
}

// Whether picture slot `slot` (1-8) of a kind holds a file.
bool slotHoldsFile(const char* kind, int slot) { return !panelcore::slotPicture(kind, slot).isEmpty(); }

void storeSlot(const char* kind, int slot, const QString& path) {
  // A slot outside 1-8 is dropped without an answer. An empty path is accepted and empties the
  // slot, since slotHoldsFile goes by whether the text is empty.
  if (slot < 1 || slot > kSlots) return;
  store(slotKey(kind, slot), path);
}

// The switcher's picture file of a kind and slot (logo, overlay, background).
QString pictureFile(int kind, int slot) {
  const char* prefix = kind == UiprocEnum::E_METERIAL_LOGO    ? "/usr/sddata/LOGO/LOGO_"
                       : kind == UiprocEnum::E_METERIAL_STILL ? "/usr/sddata/Still/STILL_"
                       : kind == UiprocEnum::E_METERIAL_BG    ? "/usr/sddata/Background/BKG_"
                                                              : nullptr;
  // The empty result means there is no such file: writePictureFile refuses it and deletePicBin
  // skips it.
  if (!prefix || slot < 1 || slot > kSlots) return {};
  // The slot is padded to three digits, so logo slot 3 ends in LOGO_003.bin.
  return QString::fromStdString(device_path(prefix)) + QStringLiteral("%1.bin").arg(slot, 3, 10, QLatin1Char('0'));
}

// Takes the leading width and height from the format's text and ignores what follows them. A text
// that does not start with digits, "x" and digits falls back to 1920x1080.
QSize outputSize() {
  const QString text = panelcore::outputFormatText(PanelcoreLink::instance().model().outputFormat);
  const auto match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)")).match(text);
  return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize(1920, 1080);
}

// Writes `path` as a picture file: a 20-byte head (width and height, 16-bit
// little-endian, at 16 and 18) and the lines, 3 bytes a pixel. Written whole
// and renamed into place, so the switcher never reads half a picture and a
// write the storage cuts keeps the picture before; a link at the slot's name
// is refused, never written through nor replaced.
bool writePictureFile(const QString& source, const QString& path, QSize output) {
  // The reader below decodes from this open file rather than from the path, so the file that
  // passed openRegularFile is the one that gets read.
  QFile sourceFile;
  if (!panelcore::openRegularFile(sourceFile, source)) return false;
  QImageReader reader(&sourceFile);
  // Has to come before read(), which then applies the orientation stored in the picture, so width
  // and height below are those of the upright image.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull() || path.isEmpty()) return false;
  // Only the width triggers scaling, and the picture is fitted inside the output: 4000x3000 with a
  // 1920x1080 output becomes 1440x1080. A picture up to 2560 wide keeps its size.
  if (image.width() > kMaxPictureWidth) image = image.scaled(output, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Gives every source format the same three bytes a pixel, which the line length written below
  // depends on.
  image = image.convertToFormat(QImage::Format_RGB888);
  // The folder must exist before the replacement file is set up for it.
  QDir().mkpath(QFileInfo(path).path());
  FileReplacement file(QFile::encodeName(path).constData());
  char head[kPictureHeaderBytes] = {};
  // Low byte first: a width of 1440 (0x05A0) is stored as A0 05.
  head[16] = char(image.width() & 0xFF);
  head[17] = char(image.width() >> 8);
  head[18] = char(image.height() & 0xFF);
  head[19] = char(image.height() >> 8);
  file.write(head, sizeof head);
  // Written line by line because QImage pads each line to a multiple of four bytes. A 1366-pixel
  // line holds 4098 bytes of pixels but takes 4100 in memory, and writing the buffer in one go
  // would put the padding into the file.
  for (int y = 0; y < image.height(); ++y) file.write(image.constScanLine(y), size_t(image.width()) * 3);
  if (file.commit()) return true;
  qWarning("picture file %s not written: %s", qPrintable(path), strerror(errno));
  return false;
}

// Replaces `to` with a copy of the regular file `from`, whole or not at all
// (a link at `to` is refused).
bool copyRegularFile(const QString& from, const QString& to) {
  QFile in;
  if (!panelcore::openRegularFile(in, from)) return false;
  FileReplacement out(QFile::encodeName(to).constData());
  QByteArray buffer(kCopyChunk, Qt::Uninitialized);
  // read() gives 0 at the end of the file and a negative number on an error. An error or a failed
  // write returns before commit(), so `to` is not replaced; an empty source skips the loop and is
  // committed as an empty file.
  for (qint64 n; (n = in.read(buffer.data(), buffer.size())) != 0;)
    if (n < 0 || !out.write(buffer.constData(), size_t(n))) return false;
  return out.commit();
}

QString ndiSlotKey(int index) { return QStringLiteral("slots/ndi/%1").arg(index); }

}  // namespace

// --- folders and names -------------------------------------------------------

void UiprocPublic::initUdiskPath() {
  call("initUdiskPath");
  const QString disk = panelcore::udiskPath();
  // Without a disk the result stays false. In the loop `ready` is tested last on purpose: the
  // remaining folders are still opened after one has failed, while a single failure keeps the
  // result false.
  bool ready = !disk.isEmpty();
  // Made on the disk itself: a folder name there that is a link is refused.
  for (const QString& folder : panelcore::materialFolders())
    ready = folder.startsWith(disk) && panelcore::DiskFolder(disk, folder.mid(disk.size())).isOpen() && ready;
  if (!ready) {
    // Forgetting the disk lets the same one be announced again once it is back and its folders
    // open.
    readyDisk_.clear();
    return;
  }
  // Repeated calls with the same disk still check its folders but send sigShowUdiskInfo only once.
  if (readyDisk_ == disk) return;
  readyDisk_ = disk;
  answerLater("sigShowUdiskInfo", {});
}

// Gives the folder's real path; getMaterialFilePathForSdcard gives the text for display, which
// cannot be used to open files.
QString UiprocPublic::getFilePathForSdcard(int kind, int orientation) {
  return call("getFilePathForSdcard", {kind, orientation}, panelcore::materialFolder(kind, orientation)).toString();
}

QString UiprocPublic::getMaterialFilePathForSdcard(int kind, int orientation) {
  // Shown from the disk's own root.
  QString folder = panelcore::materialFolder(kind, orientation);
  const QString disk = panelcore::udiskPath();
  // Only the leading disk path is swapped: with the disk at /mnt/a, /mnt/a/Logo/ shows as
  // USB/Logo/. A folder that is not on the disk, or any folder when there is no disk, is shown
  // unchanged.
  if (!disk.isEmpty() && folder.startsWith(disk)) folder = QStringLiteral("USB") + folder.mid(disk.size());
  return call("getMaterialFilePathForSdcard", {kind, orientation}, folder).toString();
}

QVariantMap UiprocPublic::getFileName(const QString& name) {
  const QVariantMap answer{{"fileName", QFileInfo(name).fileName()}};
  return call("getFileName", {name}, answer).toMap();
}

QVariantMap UiprocPublic::getFileInfoByAllPath(const QString& path) {
  const QFileInfo info(path);
  const QVariantMap answer{{"fileName", info.fileName()},
                           {"filePath", path.left(path.size() - info.fileName().size())}};
  return call("getFileInfoByAllPath", {path}, answer).toMap();
}

// Negative times count as 0. In "mm:ss" the minutes run past 59, so 3725 seconds gives 62:05; any
// other format gives hours too, 01:02:05.
QString UiprocPublic::getSecondStr(int seconds, const QString& format) {
  const int s = qMax(0, seconds);
  QString text;
  if (format == QLatin1String("mm:ss"))
    text = QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
  else
    text = QStringLiteral("%1:%2:%3")
               .arg(s / 3600, 2, 10, QLatin1Char('0'))
               .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(s % 60, 2, 10, QLatin1Char('0'));
  return call("getSecondStr", {seconds, format}, text).toString();
}

// Copies before it returns, so the caller waits for the whole file. The answer is an empty map
// when the folder cannot be made or the copy fails.
QVariantMap UiprocPublic::cpoyFiletoLocalPath(int kind, const QString& fileName, const QString& filePath) {
  const QString folder = panelcore::deviceMaterialFolder(kind);
  // Only the last part of fileName is used, so the copy lands directly in the folder. The source
  // is plain filePath + fileName, which means filePath must end with a slash.
  const QString target = folder + QFileInfo(fileName).fileName();
  QVariantMap answer;
  // A half copy never carries the name, and a copy that fails keeps the file before.
  if (QDir().mkpath(folder) && copyRegularFile(filePath + fileName, target))
    answer = {{"filePath", folder}, {"fileName", QFileInfo(fileName).fileName()}};
  return call("cpoyFiletoLocalPath", {kind, fileName, filePath}, answer).toMap();
}

// The common read for picture slots: the slot maps, the lights and filledSlots all go through it,
// so a path hidden here counts as an empty slot in each of them.
QString panelcore::slotPicture(const char* kind, int slot) {
  const QString path = stored(slotKey(kind, slot), QString()).toString();
  // The stored name is kept: the slot shows again once a file is back under it.
  return isSpecialFile(path) ? QString() : path;
}

// Slot numbers from 1, in ascending order; an empty list when no slot is filled.
QList<int> panelcore::filledSlots(const char* kind) {
  QList<int> filled;
  for (int slot = 1; slot <= kSlots; ++slot)
    if (slotHoldsFile(kind, slot)) filled << slot;
  return filled;
}

// --- lists -------------------------------------------------------------------

int CUiInputSet_VESK_Desktop::getBackgroundFileList() {
  // The last argument is the orientation, which getVideoFileList passes on from its caller; the
  // picture and audio lists use 0.
  return call("getBackgroundFileList", {}, panelcore::listMaterial(this, UiprocEnum::E_METERIAL_BG, 0)).toInt();
}

int CUiInputSet_VESK_Desktop::getLogoFileList() {
  return call("getLogoFileList", {}, panelcore::listMaterial(this, UiprocEnum::E_METERIAL_LOGO, 0)).toInt();
}

int CUiInputSet_VESK_Desktop::getStillFileList() {
  return call("getStillFileList", {}, panelcore::listMaterial(this, UiprocEnum::E_METERIAL_STILL, 0)).toInt();
}

int CUiAudioSet_VESK_Desktop::getAudioEffectFileList(bool effects) {
  const int kind = effects ? UiprocEnum::E_METERIAL_AUDIOEffECT : UiprocEnum::E_METERIAL_AUDIO;
  return call("getAudioEffectFileList", {effects}, panelcore::listMaterial(this, kind, 0)).toInt();
}

int CUiAudioSet_VESK_Desktop::getFileDuration(const QString& fileName) {
  return call("getFileDuration", {fileName}, panelcore::mediaDurationMs(fileName)).toInt();
}

// --- slots ---------------------------------------------------------------------

QVariantMap CUiInputSet_VESK_Desktop::getAllSignalBackGround() {
  return call("getAllSignalBackGround", {}, allSlots("background", "background")).toMap();
}

QVariantMap CUiInputSet_VESK_Desktop::getAllSignalLogo() {
  return call("getAllSignalLogo", {}, allSlots("logo", "logo")).toMap();
}

QVariantMap CUiInputSet_VESK_Desktop::getAllSignalStill() {
  return call("getAllSignalStill", {}, allSlots("still", "still")).toMap();
}

namespace {

// The slot kind of a picture layer; null for the others.
const char* slotKindOfLayer(int layer) {
  switch (layer) {
    case UiprocEnum::E_LAYER_BG:
      // These words must match the ones setSignalBackground, setSignalLOGO and setSignalStill
      // store under, or the lights would look up other keys.
      return "background";
    case UiprocEnum::E_LAYER_LOGO:
      return "logo";
    case UiprocEnum::E_LAYER_STILL:
      return "still";
    default:
      return nullptr;
  }
}

bool slotFilled(int layer, int slot) {
  const char* kind = slotKindOfLayer(layer);
  // The order matters: a layer without picture slots has a null kind, which must be ruled out
  // before a key is built from it.
  return kind && slot >= 1 && slot <= kSlots && slotHoldsFile(kind, slot);
}

}  // namespace

// Answers "state1" to "state8" for any layer; one that has no picture slots gets all eight lights
// off.
QVariantMap CUiInputSet_VESK_Desktop::getSignalLightStateByLayerType(int layer) {
  QVariantMap states;
  for (int slot = 1; slot <= kSlots; ++slot)
    states.insert(QStringLiteral("state%1").arg(slot),
                  int(slotFilled(layer, slot) ? UiprocEnum::E_LED_LIGHT_ON : UiprocEnum::E_LED_LIGHT_OFF));
  return call("getSignalLightStateByLayerType", {layer}, states).toMap();
}

// The index is a slot number from 1, as in the lights' map; 0 or 9 gives false.
bool CUiInputSet_VESK_Desktop::isSignalChangeEnable(int layer, int index) {
  return call("isSignalChangeEnable", {layer, index}, slotFilled(layer, index)).toBool();
}

// Stores only the chosen path. The switcher's own picture file is separate and is written by
// backgroundPicToBin, so one can change without the other.
void CUiInputSet_VESK_Desktop::setSignalBackground(int slot, const QString& path) {
  call("setSignalBackground", {slot, path});
  storeSlot("background", slot, path);
}

void CUiInputSet_VESK_Desktop::setSignalLOGO(int slot, const QString& path) {
  call("setSignalLOGO", {slot, path});
  storeSlot("logo", slot, path);
}

void CUiInputSet_VESK_Desktop::setSignalStill(int slot, const QString& path) {
  call("setSignalStill", {slot, path});
  storeSlot("still", slot, path);
}

// Sends one sigNDIInput for each filled slot and nothing for the empty ones, so with no sources
// stored the page gets no signal.
void CUiInputSet_VESK_Desktop::getAllSignalNDIInput() {
  call("getAllSignalNDIInput");
  for (int index = 0; index < kSlots; ++index) {
    QVariantMap source = stored(ndiSlotKey(index), QVariantMap()).toMap();
    // A slot counts as empty when its name is empty, which covers both a slot never set and one
    // cleared by delSignalNDIInput.
    if (source.value("name").toString().isEmpty()) continue;
    // The index is not among the stored fields; it comes from the slot's key.
    source.insert("index", index);
    answerLater("sigNDIInput", {source});
  }
}

void CUiInputSet_VESK_Desktop::setSignalNDIInput(int index, const QVariant& source) {
  call("setSignalNDIInput", {index, source});
  if (index < 0 || index >= kSlots) return;
  const QVariantMap fields = source.toMap();
  QVariantMap kept;
  // Only these six fields are kept and anything else in the source is dropped. A new field must be
  // added here to be there when the slots are read back.
  for (const char* key : {"name", "address", "xres", "yres", "fps", "channels"}) kept.insert(key, fields.value(key));
  store(ndiSlotKey(index), kept);
}

void CUiInputSet_VESK_Desktop::delSignalNDIInput(int index) {
  call("delSignalNDIInput", {index});
  // Clearing stores an empty map, which getAllSignalNDIInput then skips for lack of a name.
  if (index >= 0 && index < kSlots) store(ndiSlotKey(index), QVariantMap());
}

void CUiInputSet_VESK_Desktop::setSignalSource(int kind, int index, const QString& path) {
  call("setSignalSource", {kind, index, path});
  panelcore::storePlayerSource(kind, index, path);
}

// --- picture files ---------------------------------------------------------------

void UiprocLogoSet_VESK_Desktop::backgroundPicToBin(int kind, int slot, const QString& path) {
  call("backgroundPicToBin", {kind, slot, path});
  // The target and the output size are worked out before the worker starts and are captured by
  // value, so the worker does not read the device model. A bad kind or slot gives an empty target,
  // which ends as -1 in uiCreateBinForPic.
  const QString target = pictureFile(kind, slot);
  const QSize output = outputSize();
  panelcore::runOnWorker(
      this, [path, target, output] { return writePictureFile(path, target, output); },
      [this](const QVariant& ok) { emit uiCreateBinForPic(ok.toBool() ? 1 : -1); });
}

// The kind argument, not this method's name, picks the folder. Its answer is the same signal as
// backgroundPicToBin's, with only 1 or -1, so the page cannot tell from it which request has
// finished.
void UiprocLogoSet_VESK_Desktop::logoPngToBin(int kind, int slot, const QString& path) {
  call("logoPngToBin", {kind, slot, path});
  const QString target = pictureFile(kind, slot);
  const QSize output = outputSize();
  panelcore::runOnWorker(
      this, [path, target, output] { return writePictureFile(path, target, output); },
      [this](const QVariant& ok) { emit uiCreateBinForPic(ok.toBool() ? 1 : -1); });
}

// Removes the switcher's file only; the path stored for the slot stays, so its light does not
// change.
void UiprocLogoSet_VESK_Desktop::deletePicBin(int kind, int slot) {
  call("deletePicBin", {kind, slot});
  const QString target = pictureFile(kind, slot);
  if (!target.isEmpty()) QFile::remove(target);
}

// --- switcher requests (0x92) ---------------------------------------------------

void UiprocLogoSet_VESK_Desktop::setBackGroundStyle(int a, int slot, bool fast) {
  call("setBackGroundStyle", {a, slot, fast});
  // The link takes the flag as a number: 1 for fast, 0 otherwise.
  vesk().setBackGroundStyle(kTimeoutMs, a, slot, fast ? 1 : 0);
}

void UiprocLogoSet_VESK_Desktop::setLogoStyle(int a, int slot, bool fast) {
  call("setLogoStyle", {a, slot, fast});
  vesk().setLogoStyle(kTimeoutMs, a, slot, fast ? 1 : 0);
}

// This and the reads below return nothing to the page; each only puts a request on the link, so
// their values cannot be used straight after the call.
void UiprocLogoSet_VESK_Desktop::getBackGroundOnoff(int a) {
  call("getBackGroundOnoff", {a});
  vesk().getBackGroundOnoff(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getBackGroundStyle(int a) {
  call("getBackGroundStyle", {a});
  vesk().getBackGroundStyle(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getLogoOnoff(int a) {
  call("getLogoOnoff", {a});
  vesk().getLogoOnoff(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getLogoStyle(int a) {
  call("getLogoStyle", {a});
  vesk().getLogoStyle(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getLogoPosX(int a) {
  call("getLogoPosX", {a});
  vesk().getLogoPosX(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getLogoPosY(int a) {
  call("getLogoPosY", {a});
  vesk().getLogoPosY(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getStillOnoff(int a) {
  call("getStillOnoff", {a});
  vesk().getStillOnoff(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getStillStyle(int a) {
  call("getStillStyle", {a});
  vesk().getStillStyle(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getStillPosX(int a) {
  call("getStillPosX", {a});
  vesk().getStillPosX(kTimeoutMs, a);
}

void UiprocLogoSet_VESK_Desktop::getStillPosY(int a) {
  call("getStillPosY", {a});
  vesk().getStillPosY(kTimeoutMs, a);
}
