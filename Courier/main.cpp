// Courier, the relay service inside the application bundle.
int main() { return 0; }
