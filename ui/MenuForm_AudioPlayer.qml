import QtQuick 2.15
import "qrc:/Public"

// The song player: a song of the USB disk into the programme audio.
PublicMediaPlayer {
    objectName: "MenuForm_AudioPlayer"
    isVideo: false
}
