"""The journeys, by name: each is one CTest test (label e2e) and one `./dev e2e NAME`."""
from . import account, edit_profile, grid, profile, service

JOURNEYS = {
    "first_launch": grid.first_launch,
    "relaunch": account.relaunch,
    "sign_up": account.sign_up,
    "location_denied": grid.location_denied,
    "deprecated_client": service.deprecated_client,
    "banned_member": service.banned_member,
    "profile": profile.profile,
    "edit_profile": edit_profile.edit_profile,
}
