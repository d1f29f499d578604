"""The command line of the scenario scripts: the scenario's name, then the
script's own options; a failed check prints FAIL with the scenario's name on
standard error and makes the exit status 1."""
import argparse
import sys


def run_named(scenarios, options, failures=(AssertionError,)):
    """Runs scenarios[name] with the parsed arguments; `options` maps each
    option to its type. Returns the exit status."""
    ap = argparse.ArgumentParser()
    ap.add_argument("name")
    for option, kind in options.items():
        ap.add_argument(option, type=kind)
    args = ap.parse_args()
    try:
        scenarios[args.name](args)
    except failures as e:
        print("FAIL %s: %s" % (args.name, e), file=sys.stderr)
        return 1
    return 0
