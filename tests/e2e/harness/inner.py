"""One journey, run inside the private session bus that the supervisor started for it."""
import argparse
import json
import sys
import traceback

from . import waiting
from .session import Session


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--journey", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--sandbox", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--sanitizer-environment", default="{}")
    parser.add_argument("--deadline-scale", type=float, default=1.0)
    options = parser.parse_args(argv)
    waiting.set_scale(options.deadline_scale)
    waiting.watch_parent()

    from journeys import JOURNEYS  # after the display and bus are set: pyatspi reads them
    session = Session(options.folder, options.client, options.sandbox, options.artifacts,
                      json.loads(options.sanitizer_environment))
    status = 0
    try:
        JOURNEYS[options.journey](session)
        # What a program still running told after the journey's last reading counts too.
        for program in session.programs:
            program.check_announcements()
    except BaseException as error:
        status = 1
        traceback.print_exc(file=sys.stdout)
        session.save_failure(error)
        print(f"e2e: the screenshot, tree and logs are in {options.artifacts}")
    finally:
        session.stop()
    if waiting.verbose():
        from .tree import readings
        print(f"e2e: {readings['count']} readings of the tree ({readings['objects']} objects) in "
              f"{readings['seconds']:.1f} s")
    if session.screens:
        print(f"e2e: audited screens: {', '.join(session.screens)}")
    sys.stdout.flush()
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
