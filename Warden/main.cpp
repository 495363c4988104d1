// Warden, the privileged helper tool started on demand.
int main() { return 0; }
