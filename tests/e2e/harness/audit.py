"""The accessibility audit a journey runs at each screen it reaches."""
from .tree import INTERACTIVE_ROLES

SECURE_ROLE = "password text"


def audit(tree, typed_secrets=()):
    """The faults of a screen, each naming its control by its path in the tree: a visible,
    enabled interactive control without a name, and a secure field whose text can be read."""
    faults = []
    for node in tree.walk():
        if not node.showing:
            continue
        if node.role in INTERACTIVE_ROLES and node.enabled and not node.name.strip():
            faults.append(f"{node.path}: a {node.role} without a name")
        if node.role == SECURE_ROLE:
            faults += _secure_faults(node, typed_secrets)
    return faults


def _secure_faults(node, typed_secrets):
    text = node.text() or ""
    exposed = [secret for secret in typed_secrets if secret and secret in text]
    readable = text.strip("•*●\u2022\u25cf ")
    if exposed or readable:
        return [f"{node.path}: a secure field whose text reads {text!r}"]
    return []
