#!/bin/sh
# Makes the sound-effect pads' delivered files from tones and noise, and the
# resource file that lists them: make_effects.sh FFMPEG OUTPUT_FOLDER.
# Each is 48 kHz stereo MP3, written bit-exact so a build gives the same bytes.
set -eu
ffmpeg=$1
out=$2
mkdir -p "$out"
make() {
  "$ffmpeg" -v error -y -f lavfi -i "aevalsrc=exprs=$2:sample_rate=48000:duration=$3" -ac 2 -c:a libmp3lame \
    -b:a 96k -fflags +bitexact -flags:a +bitexact -map_metadata -1 -id3v2_version 0 -write_xing 0 "$out/$1"
}
# Noise with a slow swell: a crowd.
make Cheer.mp3 "0.5*(random(0)-0.5)*sin(PI*t/1.4)" 1.4
# Three rasping calls.
make Caw.mp3 "0.4*lt(mod(t\,0.3)\,0.18)*(2*mod(t*620\,1)-1)" 0.9
# Two bell tones, high then low.
make Dindin.mp3 "0.5*exp(-3*mod(t\,0.5))*sin(2*PI*if(lt(t\,0.5)\,1318.5\,1046.5)*t)" 1.0
# A horn: a low note with its harmonics.
make Airhorn.mp3 "0.2*(sin(2*PI*466*t)+0.6*sin(2*PI*932*t)+0.4*sin(2*PI*1398*t))" 1.0
# A short smack: a noise burst that dies away.
make Kiss.mp3 "0.6*(random(0)-0.5)*exp(-30*t)" 0.25
# A rising sweep.
make Pubg.mp3 "0.4*sin(2*PI*(300*t+450*t*t))" 1.0
# Four falling notes, the last held.
make Trombone.mp3 "0.4*sin(2*PI*if(lt(t\,0.3)\,392\,if(lt(t\,0.6)\,370\,if(lt(t\,0.9)\,349\,330)))*t)" 1.6
# Noise chopped six times a second.
make Laughter.mp3 "0.5*(random(0)-0.5)*gt(sin(2*PI*6*t)\,0)" 1.5
{
  echo '<RCC>'
  echo '    <qresource prefix="/effects">'
  for f in Cheer Caw Dindin Airhorn Kiss Pubg Trombone Laughter; do
    echo "        <file>$f.mp3</file>"
  done
  echo '    </qresource>'
  echo '</RCC>'
} >"$out/effects.qrc"
