// The two EDIDs the switcher can be told to offer on an input: a 128-byte DVI
// EDID and a 256-byte HDMI EDID (base block and a CEA-861 extension). Each
// 128-byte block ends with the standard EDID checksum byte.
#pragma once
#include <QByteArray>

namespace truvo {

const QByteArray& dviEdid();
const QByteArray& hdmiEdid();

}  // namespace truvo
