// Sources of this layer are collected from this folder.
