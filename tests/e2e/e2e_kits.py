"""Kits for end-to-end scripts: a writable copy of a factory kit placed in the user store as
the kit that kit mode opens, and the values its file holds."""

import os
import xml.etree.ElementTree as ElementTree

FACTORY_KITS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "factory", "drumkits")
USER_STORE_ID = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e"


def last_kit_node(relative):
    """The settings document's "KitMode" node naming a kit on the user store."""
    return ("\t<KitMode>\n\t\t<LastKit>\n\t\t\t<Filesystem>\n"
            "\t\t\t\t<FilesystemId>%s</FilesystemId>\n\t\t\t\t<FilesystemName>User</FilesystemName>\n"
            "\t\t\t</Filesystem>\n\t\t\t<FilePath>%s</FilePath>\n\t\t</LastKit>\n\t</KitMode>\n"
            % (USER_STORE_ID, relative))


def place_writable_copy(program, factory_name, name):
    """Copies the factory kit `factory_name` into the user store's drumkits folder as `name`,
    marked writable (after prepare_home); returns its path ("drumkits/<name>.tndk" in the
    store)."""
    with open(os.path.join(FACTORY_KITS, factory_name + ".tndk"), encoding="utf-8") as f:
        text = f.read()
    folder = os.path.join(program.user_store, "drumkits")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".tndk")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace("<writable>false</writable>", "<writable>true</writable>"))
    return path


def first_layer(path, instrument=0):
    """The first layer of the kit file's instrument at `instrument` (in file order), as a
    dictionary of its fields' texts."""
    root = ElementTree.parse(path).getroot()
    layer = root.findall("instrumentList/instrument")[instrument].find("layer")
    return {child.tag: (child.text or "") for child in layer}


def name_user_sample(path, relative, instrument=0):
    """Makes the first layer of the kit file's instrument at `instrument` (in file order) name
    the user store's sample file `relative` ("samples/<name>.wav")."""
    tree = ElementTree.parse(path)
    layer = tree.getroot().findall("instrumentList/instrument")[instrument].find("layer")
    sample = layer.find("SampleFile")
    sample.find("Filesystem/FilesystemId").text = USER_STORE_ID
    sample.find("Filesystem/FilesystemName").text = "User"
    sample.find("FilePath").text = relative
    tree.write(path, encoding="utf-8")
