"""The journeys, by name: each is one CTest test (label e2e) and one `./dev e2e NAME`."""
from . import (account, chat, conversations, edit_profile, faults, grid, idle, inbox, keyboard, leaving,
               long_message, meeting, members, profile, screen_reader, service, settings, web_pages, wheels)

JOURNEYS = {
    "first_launch": grid.first_launch,
    "relaunch": account.relaunch,
    "sign_up": account.sign_up,
    "location_denied": grid.location_denied,
    "deprecated_client": service.deprecated_client,
    "banned_member": service.banned_member,
    "chat": chat.chat,
    "inbox": inbox.inbox,
    "menu_leaves_with_its_chat": inbox.menu_leaves_with_its_chat,
    "profile": profile.profile,
    "settings": settings.settings,
    "edit_profile": edit_profile.edit_profile,
    "typing_at_the_end": edit_profile.typing_at_the_end,
    "editing": members.editing,
    "switching_members": members.switching_members,
    "coming_back": members.coming_back,
    "service_faults": faults.service_faults,
    "killed_mid_burst": faults.killed_mid_burst,
    "meeting": meeting.meeting,
    "deleting_and_blocking": meeting.deleting_and_blocking,
    "chat_server_stopped": faults.chat_server_stopped,
    "keyboard": keyboard.keyboard,
    "long_message": long_message.long_message,
    "idle_chat": idle.idle_chat,
    "long_about_me": long_message.long_about_me,
    "long_conversation": conversations.long_conversation,
    "stranger_message": conversations.stranger_message,
    "service_restart": faults.service_restart,
    "screen_reader": screen_reader.screen_reader,
    "back_before_answer": leaving.back_before_answer,
    "birth_year_wheel": wheels.birth_year_wheel,
    "editor_wheel": wheels.editor_wheel,
    "first_web_page": web_pages.first_web_page,
    "answers_after_sign_out": leaving.answers_after_sign_out,
    "tab_bar_over_the_inbox": inbox.tab_bar_over_the_inbox,
}

# About how many seconds each journey takes under the sanitizers on two busy cores: CTest starts the
# longest first (its COST), so that a run does not end waiting for a long journey started last.
# A journey not named here counts as a short one.
SECONDS = {
    "long_conversation": 300,
    "editing": 129,
    "settings": 95,
    "chat": 91,
    "deleting_and_blocking": 90,
    "coming_back": 89,
    "meeting": 84,
    "first_launch": 71,
    "edit_profile": 57,
    "switching_members": 57,
    "chat_server_stopped": 57,
    "screen_reader": 120,
}
