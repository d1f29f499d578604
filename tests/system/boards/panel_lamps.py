"""The simulated front-panel board's key lamps as it keeps them from the LED
frames it received, read through its "panel leds PATH" command (a line
"brightness B", then "key K STATE RED GREEN BLUE" for each key set)."""


def read(boards, path):
    """(brightness, {key: (state, red, green, blue)}); `boards` scripts the
    simulated boards (its do() waits until the command was taken)."""
    boards.do("panel leds %s" % path)
    brightness, lamps = None, {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "brightness":
                brightness = int(words[1])
            elif words[0] == "key":
                lamps[int(words[1])] = tuple(int(v) for v in words[2:6])
    return brightness, lamps
