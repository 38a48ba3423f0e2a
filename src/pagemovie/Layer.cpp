// Sources of the page renderer are collected from this folder.
