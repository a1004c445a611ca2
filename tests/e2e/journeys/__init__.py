"""The journeys, by name: each is one CTest test (label e2e) and one `./dev e2e NAME`."""
from . import (account, chat, edit_profile, faults, grid, inbox, keyboard, meeting, members, profile, service,
               settings)

JOURNEYS = {
    "first_launch": grid.first_launch,
    "relaunch": account.relaunch,
    "sign_up": account.sign_up,
    "location_denied": grid.location_denied,
    "deprecated_client": service.deprecated_client,
    "banned_member": service.banned_member,
    "chat": chat.chat,
    "inbox": inbox.inbox,
    "profile": profile.profile,
    "settings": settings.settings,
    "edit_profile": edit_profile.edit_profile,
    "editing": members.editing,
    "switching_members": members.switching_members,
    "coming_back": members.coming_back,
    "service_faults": faults.service_faults,
    "killed_mid_burst": faults.killed_mid_burst,
    "meeting": meeting.meeting,
    "deleting_and_blocking": meeting.deleting_and_blocking,
    "chat_server_stopped": faults.chat_server_stopped,
    "keyboard": keyboard.keyboard,
}
