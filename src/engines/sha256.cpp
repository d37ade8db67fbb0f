// Placeholder: filled in by the engines work.
