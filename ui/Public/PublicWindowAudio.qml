import QtQuick 2.15

// The window's mixer state kept in step with the switcher: volumes, the
// monitor (mix 0) and programme (mix 1) masks, AFV, the output devices'
// switches and bar 4. Arrays are replaced whole so their bindings notice.
Item {
    id: audio

    // Mask bits of one mix as channel flags 0-8: bit i of mask is channel i, bit 0 of mask2 channel 8.
    function f_unpackMix(flags, mask, mask2) {
        var out = flags.slice()
        for (var i = 0; i < 8; ++i)
            out[i] = (mask & (1 << i)) !== 0
        out[8] = (mask2 & 1) !== 0
        return out
    }

    Connections {
        target: kvuiproc.uiprocAudio
        function onUpdateAudioVolumn(channel, value) {
            var at = channel === 4 && isBar4Use ? 3 : channel
            if (at < 0 || at >= volumeNumArr.length)
                return
            var volumes = volumeNumArr.slice()
            volumes[at] = Math.max(0, Math.min(100, value))
            volumeNumArr = volumes
        }
        function onUpdateAudioMixOnOff(mix, mask, mask2) {
            if (mix === 0)
                valuesCheck0 = audio.f_unpackMix(valuesCheck0, mask, mask2)
            else if (mix === 1)
                valuesCheck1 = audio.f_unpackMix(valuesCheck1, mask, mask2)
        }
        function onUpdateAudioAFVOnOff(channel, on) {
            if (channel < 0 || channel >= afvCheckArr.length)
                return
            var flags = afvCheckArr.slice()
            flags[channel] = on
            afvCheckArr = flags
        }
        function onUpdateAudioOnOff(channel, on) {
            if (channel === 9 || channel === 10) {
                var flags = valuesCheck0.slice()
                flags[channel] = on
                valuesCheck0 = flags
            } else if (gIsTisk && [4, 5, 6, 8].indexOf(channel) >= 0) {
                var outputs = valuesCheck1.slice()
                outputs[channel] = on
                valuesCheck1 = outputs
            }
        }
        function onUpdateAudioBarType(type) { isBar4Use = type === 1 }
    }
}
